#pragma once

#include "mesh/peer.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace velmora {

// The clock warning: on for 30 s after a device of the facility was heard only with datagrams
// refused for their age. A sender also heard with fresh datagrams in those 30 s has a clock
// that works: its old datagrams are copies replayed by somebody else and warn nobody.
class ClockWarning {
public:
    // A datagram of `sender` refused for its age; true when this turns the warning on.
    bool refused(const QString& sender, const QDateTime& now, const QHash<QString, Peer>& peers);
    // `peers` gives when each sender was last heard with a fresh datagram.
    bool isOn(const QDateTime& now, const QHash<QString, Peer>& peers) const;
    // Forgets refusals older than the warning lasts.
    void prune(const QDateTime& now);
    void clear() { _refusedAt.clear(); }

private:
    QHash<QString, QDateTime> _refusedAt; // sender -> last datagram refused for its age
};

} // namespace velmora
