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
    bool muted = false;
    QDateTime lastHeard = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QDateTime lastAckSent = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
};

} // namespace velmora
