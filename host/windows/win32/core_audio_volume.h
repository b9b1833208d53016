#pragma once

#include "endpoint_volume.h"

namespace velmora::win32 {

// The default render endpoint in the console role, through Core Audio: obtained anew for every
// call, never cached. A failure anywhere (no device, no audio service, a refused call) leaves
// the volume as it is. COM must be initialised on the calling thread.
class CoreAudioVolume : public EndpointVolume {
public:
    std::optional<VolumeLevel> read() override;
    void unmuteAt(float volume) override;
    void restore(const VolumeLevel& level) override;
};

} // namespace velmora::win32
