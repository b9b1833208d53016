#include "core/timer_clock.h"

#include <QTimer>

namespace velmora {

namespace {

class QtPendingTimer : public PendingTimer {
public:
    QtPendingTimer(std::chrono::microseconds delay, std::function<void()> action) {
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [action = std::move(action)] { action(); });
        // Never early: round up to the next millisecond.
        _timer.start(std::chrono::ceil<std::chrono::milliseconds>(delay));
    }
    void cancel() override { _timer.stop(); }

private:
    QTimer _timer;
};

} // namespace

std::unique_ptr<PendingTimer> QtTimerClock::after(std::chrono::microseconds delay,
                                                  std::function<void()> action) {
    return std::make_unique<QtPendingTimer>(delay, std::move(action));
}

} // namespace velmora
