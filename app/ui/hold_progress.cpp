/*
 * Computes progress from elapsed time rather than by counting frames, so a late or missed frame
 * does not alter the speed. A press or release first fixes the value reached, then starts a new
 * phase from it; advance publishes the current value and ends the phase at 1 or 0. Completion is
 * noticed only in advance, so it must be called repeatedly while moving is true.
 */
#include "ui/hold_progress.h"

#include <QElapsedTimer>

#include <algorithm>

namespace velmora {

namespace {
qint64 steadyMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

HoldProgress::HoldProgress(QObject* parent) : QObject(parent), _clock(steadyMs) {}

void HoldProgress::setHoldFor(int ms) {
    // Zero or less is refused because _holdFor is a divisor in _valueAt.
    if (_latched || ms == _holdFor || ms <= 0)
        return;
    _holdFor = ms;
    Q_EMIT holdForChanged();
}

void HoldProgress::setClock(MonotonicMs clock) {
    _clock = std::move(clock);
}

void HoldProgress::press() {
    const qint64 now = _clock();
    const double current = _valueAt(now);
    // Must precede _begin, which takes _value as the new phase's start. With a hold of 1000 ms, a
    // release at 600 ms starts at 0.6 and 100 ms later stands at 0.3; a press then needs 700 ms
    // more.
    _setValue(current);
    _begin(Phase::filling, now);
    advance();
}

void HoldProgress::release() {
    // After a completion the pointer may still be down; its release changes nothing.
    if (_phase == Phase::idle)
        return;
    const qint64 now = _clock();
    _setValue(_valueAt(now));
    _begin(Phase::rewinding, now);
    advance();
}

void HoldProgress::advance() {
    if (_phase == Phase::idle)
        return;
    const double v = _valueAt(_clock());
    if (_phase == Phase::filling && v >= 1.0) {
        // The state is back to empty and idle before fired goes out, so a handler may press again
        // at once.
        _setValue(0.0);
        _phase = Phase::idle;
        Q_EMIT movingChanged();
        Q_EMIT fired();
        return;
    }
    if (_phase == Phase::rewinding && v <= 0.0) {
        _setValue(0.0);
        _phase = Phase::idle;
        Q_EMIT movingChanged();
        return;
    }
    _setValue(v);
}

double HoldProgress::_valueAt(qint64 now) const {
    const double elapsed = double(std::max<qint64>(0, now - _from));
    switch (_phase) {
    case Phase::filling:
        return std::min(1.0, _start + elapsed / _holdFor);
    case Phase::rewinding:
        // Always 200 ms back to empty, from wherever it was.
        return std::max(0.0, _start * (1.0 - elapsed / rewindMs));
    case Phase::idle:
        break;
    }
    return _value;
}

void HoldProgress::_begin(Phase phase, qint64 now) {
    const bool wasMoving = moving();
    _phase = phase;
    _from = now;
    _start = _value;
    if (!wasMoving)
        Q_EMIT movingChanged();
}

void HoldProgress::_setValue(double value) {
    if (value == _value)
        return;
    _value = value;
    Q_EMIT valueChanged();
}

} // namespace velmora
