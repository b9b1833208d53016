#pragma once

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

namespace velmora {

// One short blocking connection to the session's PulseAudio server, never spawning one. Every
// wait is bounded, so a stuck server costs at most a couple of seconds.
class PulseSession {
public:
    PulseSession();
    ~PulseSession();
    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;

    bool ready() const { return _ready; }
    pa_context* context() const { return _context; }

    // Runs the loop until `operation` is done; false when it failed or timed out. Takes it.
    bool finish(pa_operation* operation);

private:
    template <typename Done> bool _runUntil(Done done);

    pa_mainloop* _loop = nullptr;
    pa_context* _context = nullptr;
    bool _ready = false;
};

} // namespace velmora
