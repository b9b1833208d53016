#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// A pending one-shot action; destroying or cancelling it keeps the action from running.
class PendingTimer {
public:
    virtual ~PendingTimer() = default;
    virtual void cancel() = 0;
};

// Where timed actions come from, so tests move time by hand instead of sleeping.
class TimerClock {
public:
    virtual ~TimerClock() = default;
    virtual std::unique_ptr<PendingTimer> after(std::chrono::microseconds delay,
                                                std::function<void()> action) = 0;
};

// Real time on the Qt event loop.
class QtTimerClock : public TimerClock {
public:
    std::unique_ptr<PendingTimer> after(std::chrono::microseconds delay,
                                        std::function<void()> action) override;
};

} // namespace velmora
