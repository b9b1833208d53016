#pragma once

#include "health/health_monitor.h"
#include "settings/strings.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the screens show of the self-checks: the home screen's one line and the list with every
// check and its advice, in the language of `strings`.
class HealthView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::HealthMonitor* monitor READ monitor WRITE setMonitor NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    // "ok" (every check ok or not applying), "warning" or "fault".
    Q_PROPERTY(QString level READ level NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    // Each row: {id, state, icon, color, text, advice}, in the checks' order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)

public:
    using QObject::QObject;

    HealthMonitor* monitor() const { return _monitor; }
    void setMonitor(HealthMonitor* monitor);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    QString level() const;
    QString summary() const;
    QColor color() const;
    QString icon() const;
    QVariantList rows() const;
    QString title() const;

    static QColor colorOf(HealthState state);
    static QString iconOf(HealthState state);

Q_SIGNALS:
    void changed();

private:
    QList<HealthCheck> _checks() const;

    QPointer<HealthMonitor> _monitor;
    Strings _strings;
};

} // namespace velmora
