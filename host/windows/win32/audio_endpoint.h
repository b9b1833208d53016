#pragma once

#include <memory>
#include <optional>

namespace velmora::win32 {

// The default speaker's master volume (the scalar 0.0 to 1.0, never decibels) and mute.
// A call that the system refuses answers nullopt or false.
class AudioEndpoint {
public:
    virtual ~AudioEndpoint() = default;

    virtual std::optional<float> volume() = 0;
    virtual std::optional<bool> muted() = 0;
    virtual bool setVolume(float volume) = 0;
    virtual bool setMuted(bool muted) = 0;
};

// Obtains the default speaker anew for every use: the device can change between two calls.
class AudioEndpointSource {
public:
    virtual ~AudioEndpointSource() = default;

    // Null when there is no audio device or the system's audio service fails.
    virtual std::unique_ptr<AudioEndpoint> open() = 0;
};

} // namespace velmora::win32
