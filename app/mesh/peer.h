#pragma once

#include "mesh/msg.h"

#include <QDateTime>
#include <QString>

namespace velmora {

// A device heard on the local network.
struct Peer {
    QString id;
    QString name;
    QString location;
    DeviceRole role = DeviceRole::desktop;
    QDateTime lastSeen = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
};

} // namespace velmora
