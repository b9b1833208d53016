#pragma once

#include "mesh/active_alarm.h"
#include "mesh/peer.h"
#include "mesh/remote_device.h"
#include "settings/strings.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace velmora {

// Which alarm the layer shows: an alarm from another device always wins over our own.
struct AlarmChoice {
    std::optional<ActiveAlarm> shown;
    bool incoming = false;
    QList<ActiveAlarm> others; // newest first, without the shown one; incoming view only
};
// `alarms` newest first.
AlarmChoice chooseAlarm(const QList<ActiveAlarm>& alarms);

// Who has got an alarm sent from here, and who is expected to but has not yet.
struct AckFigures {
    int acknowledged = 0;
    int expected = 0;
    QStringList ackNames;     // sorted by code unit
    QStringList missingNames; // sorted by code unit
};
// `known` are every peer heard, to name acknowledgers that gave no name of their own.
AckFigures ackFiguresOf(const Strings& s, const ActiveAlarm& alarm, const QList<Peer>& online,
                        const QList<RemoteDevice>& remote, const QList<Peer>& known);

} // namespace velmora
