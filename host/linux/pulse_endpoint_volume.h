#pragma once

#include "endpoint_volume.h"

namespace velmora {

// The default sink's volume and mute through the PulseAudio server of the session. The scalar
// is the sink's own volume (1.0 is 100 %, the cubic curve the mixer shows), read as the loudest
// channel and set keeping the channel balance. No server: nothing is read or changed.
class PulseEndpointVolume : public EndpointVolume {
public:
    std::optional<VolumeLevel> read() override;
    void unmuteAt(float volume) override;
    void restore(const VolumeLevel& level) override;
};

} // namespace velmora
