#pragma once

#include "autostart_entry.h"
#include "endpoint_volume.h"
#include "quit_request.h"
#include "screen_takeover.h"
#include "sound_loop.h"

namespace velmora {

// What a platform lends the dispatch; each outlives it.
struct HostServices {
    SoundLoop& sound;
    EndpointVolume& volume;
    ScreenTakeover& screen;
    AutostartEntry& autostart;
    QuitRequest& quit;
};

} // namespace velmora
