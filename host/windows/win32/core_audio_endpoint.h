#pragma once

#include "audio_endpoint.h"

namespace velmora::win32 {

// The default render endpoint in the console role, through Core Audio. COM must be initialised
// on the calling thread.
class CoreAudioSource : public AudioEndpointSource {
public:
    std::unique_ptr<AudioEndpoint> open() override;
};

} // namespace velmora::win32
