/*
 * Turns PulseAudio's asynchronous calls into blocking ones by running a private main loop on the
 * calling thread. The constructor connects and waits, and finish() waits the same way for each
 * operation. Callers check ready() before they use the context.
 */
#include "pulse_session.h"

#include <chrono>

namespace velmora {

namespace {
constexpr std::chrono::milliseconds kPatience{2000};
}

PulseSession::PulseSession() {
    _loop = pa_mainloop_new();
    if (!_loop)
        return;
    _context = pa_context_new(pa_mainloop_get_api(_loop), "Velmora");
    if (!_context || pa_context_connect(_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    // A failed or ended connection also stops the wait; only the READY state makes the session
    // usable.
    _runUntil([this] {
        const pa_context_state_t state = pa_context_get_state(_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    _ready = pa_context_get_state(_context) == PA_CONTEXT_READY;
}

PulseSession::~PulseSession() {
    if (_context) {
        pa_context_disconnect(_context);
        pa_context_unref(_context);
    }
    // Freed after the context, which works on this loop's API.
    if (_loop)
        pa_mainloop_free(_loop);
}

bool PulseSession::finish(pa_operation* operation) {
    if (!operation)
        return false;
    _runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // After a timeout the operation is still running. Cancelling it keeps its callback from
    // running later, when the caller's local data that it writes to may be gone.
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

template <typename Done> bool PulseSession::_runUntil(Done done) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kPatience;
    while (!done()) {
        // The deadline is fixed, so each poll gets only what is left: after 1500 ms, at most
        // 500000 microseconds. Zero or less must stop here, since a negative timeout would let the
        // poll block without limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0 || pa_mainloop_prepare(_loop, static_cast<int>(left.count())) < 0 ||
            pa_mainloop_poll(_loop) < 0 || pa_mainloop_dispatch(_loop) < 0)
            return false;
    }
    return true;
}

} // namespace velmora
