#pragma once

#include "settings/strings.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// "since 14:03:07 · 12 s ago": the start in local time and the time elapsed until `now`.
QString sinceText(const Strings& s, const QDateTime& start, const QDateTime& now);

// The elapsed line of an alarm; its screen moves `now` once a second.
class SinceLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(QDateTime start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    using QObject::QObject;

    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);
    QDateTime start() const { return _start; }
    void setStart(const QDateTime& start);
    QDateTime now() const { return _now; }
    void setNow(const QDateTime& now);
    QString text() const;

Q_SIGNALS:
    void changed();

private:
    Strings _strings;
    QDateTime _start;
    QDateTime _now;
};

} // namespace velmora
