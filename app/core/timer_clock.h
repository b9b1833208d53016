#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora {

// A pending timed action; destroying or cancelling it keeps the action from running again.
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

// Wall-clock time beside the timers, for the services whose rules compare times.
class Clock : public TimerClock {
public:
    virtual QDateTime now() const = 0;
    // Runs `action` every `period` until the returned timer is cancelled or destroyed.
    virtual std::unique_ptr<PendingTimer> every(std::chrono::milliseconds period,
                                                std::function<void()> action) = 0;
};

// Real time on the Qt event loop.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<PendingTimer> after(std::chrono::microseconds delay,
                                        std::function<void()> action) override;
    std::unique_ptr<PendingTimer> every(std::chrono::milliseconds period,
                                        std::function<void()> action) override;
};

} // namespace velmora
