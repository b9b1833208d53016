#include "core/timer_clock.h"

#include <QTimer>

namespace velmora {

namespace {

class QtPendingTimer : public PendingTimer {
public:
    QtPendingTimer(std::chrono::milliseconds interval, bool repeat, std::function<void()> action) {
        _timer.setSingleShot(!repeat);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [action = std::move(action)] { action(); });
        _timer.start(interval);
    }
    void cancel() override { _timer.stop(); }

private:
    QTimer _timer;
};

} // namespace

// UTC: rules compare instants, and the local offset is costly to work out on every message.
QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<PendingTimer> SystemClock::after(std::chrono::microseconds delay,
                                                 std::function<void()> action) {
    // Never early: round up to the next millisecond.
    return std::make_unique<QtPendingTimer>(std::chrono::ceil<std::chrono::milliseconds>(delay),
                                            false, std::move(action));
}

std::unique_ptr<PendingTimer> SystemClock::every(std::chrono::milliseconds period,
                                                 std::function<void()> action) {
    return std::make_unique<QtPendingTimer>(period, true, std::move(action));
}

} // namespace velmora
