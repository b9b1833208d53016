#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace velmora {

// An alarm active on this device.
struct ActiveAlarm {
    QString id; // raiser's device id, "-", raise time in ms since the epoch
    QString originId;
    QString originName;
    QString originLocation;
    bool drill = false;
    bool mine = false;
    QDateTime raisedAt;
    QSet<QString> ackedBy;
    QHash<QString, QString> ackNames;
    // Who this alarm was meant to reach, with the name each last gave: the devices online when
    // it was raised (or, for an own alarm learned back after a restart, when it was heard
    // again) and every device that acknowledged it. It never shrinks while the alarm lasts.
    QHash<QString, QString> expected;
    bool muted = false;
    QDateTime lastHeard = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QDateTime lastAckSent = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
};

} // namespace velmora
