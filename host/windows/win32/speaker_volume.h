#pragma once

#include "audio_endpoint.h"

namespace velmora::win32 {

// Sets the speaker for an alarm or a preview and later puts back what the user had before the
// first change, however many changes came in between.
class SpeakerVolume {
public:
    explicit SpeakerVolume(AudioEndpointSource& source) : _source(source) {}

    // Unmutes and sets the volume; false when the system did not take both.
    bool set(float volume);
    void restore();

    bool volumeSaved() const { return _volumeSaved; }

private:
    AudioEndpointSource& _source;
    bool _volumeSaved = false;
    float _savedVolume = 1.0f;
    bool _savedMute = false;
};

} // namespace velmora::win32
