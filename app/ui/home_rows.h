#pragma once

#include "mesh/peer.h"
#include "mesh/remote_device.h"
#include "settings/strings.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora {

// The home screen's status banner: who an alarm raised here would reach.
struct Banner {
    QColor fill;
    QString icon; // Material Icons ligature
    QString text;
};
Banner bannerOf(const Strings& s, int lan, int remote);

// One row of the device list.
struct DeviceRow {
    QString icon;
    QColor iconColor;
    QString title;
    QString subtitle;
};
DeviceRow peerRow(const Strings& s, const Peer& peer);
DeviceRow remoteRow(const Strings& s, const RemoteDevice& device, const QDateTime& now);
// How a relay device would get an alarm, as of `now`.
QString remoteStatus(const Strings& s, const RemoteDevice& device, const QDateTime& now);

} // namespace velmora
