#pragma once

#include <QObject>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

// The progress of a press-and-hold: forward at the hold rate while pressed, back to 0 in
// 200 ms on release, `fired` once when it reaches 1. Time is read from `clock` at every press,
// release and advance; the button's frame animation calls advance while it moves.
class HoldProgress : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Milliseconds; the value in force when the button is completed stays for its whole life.
    Q_PROPERTY(int holdFor READ holdFor WRITE setHoldFor NOTIFY holdForChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)

public:
    static constexpr qint64 rewindMs = 200;
    using MonotonicMs = std::function<qint64()>;

    explicit HoldProgress(QObject* parent = nullptr);

    int holdFor() const { return _holdFor; }
    void setHoldFor(int ms);
    double value() const { return _value; }
    bool moving() const { return _phase != Phase::idle; }
    // Replaces the steady clock (tests move time by hand).
    void setClock(MonotonicMs clock);

    Q_INVOKABLE void press();
    Q_INVOKABLE void release();
    Q_INVOKABLE void advance();

    void classBegin() override {}
    void componentComplete() override { _latched = true; }

Q_SIGNALS:
    void holdForChanged();
    void valueChanged();
    void movingChanged();
    void fired();

private:
    enum class Phase { idle, filling, rewinding };

    double _valueAt(qint64 now) const;
    void _begin(Phase phase, qint64 now);
    void _setValue(double value);

    MonotonicMs _clock;
    int _holdFor = 1000;
    bool _latched = false;
    Phase _phase = Phase::idle;
    qint64 _from = 0;    // when the current phase began
    double _start = 0.0; // value when it began
    double _value = 0.0;
};

} // namespace velmora
