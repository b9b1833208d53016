#pragma once

#include <optional>

namespace velmora {

// The speaker's volume on the scalar scale the system's own slider shows (0.0 to 1.0).
struct VolumeLevel {
    float volume = 1.0f;
    bool muted = false;
};

// The default output device's master volume and mute. Every call reaches the device afresh;
// a device that cannot be reached changes nothing.
class EndpointVolume {
public:
    virtual ~EndpointVolume() = default;

    // The level now, or nothing when there is no device to ask.
    virtual std::optional<VolumeLevel> read() = 0;
    // Unmutes, then sets the volume.
    virtual void unmuteAt(float volume) = 0;
    // Sets the volume, then the mute state.
    virtual void restore(const VolumeLevel& level) = 0;
};

} // namespace velmora
