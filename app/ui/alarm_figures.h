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

// Who has got an alarm sent from here, and who was expected to but has not yet. An
// acknowledgement says the alarm arrived; the mesh has no word for a mute.
struct AckFigures {
    int acknowledged = 0;
    int expected = 0;
    QStringList ackNames;     // sorted by code unit
    QStringList missingNames; // sorted by code unit; "(offline)" after those no longer reachable
};
// The expected devices are the alarm's own set (`ActiveAlarm::expected`, which never shrinks);
// `online` and `remote` only tell which of them can still be reached. `known` are every peer
// heard, to name devices by the name they gave last.
AckFigures ackFiguresOf(const Strings& s, const ActiveAlarm& alarm, const QList<Peer>& online,
                        const QList<RemoteDevice>& remote, const QList<Peer>& known);

// The raise time as the alarm's id carries it ("<device id>-<ms since the epoch>"), or, where
// the id does not parse or names a time after it, the time this device first heard it.
QDateTime raiseTimeOf(const ActiveAlarm& alarm);

} // namespace velmora
