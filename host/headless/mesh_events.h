#pragma once

#include "mesh/active_alarm.h"
#include "mesh/peer.h"
#include "mesh/remote_device.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// What the mesh shows at one moment, as far as the console reports it.
struct MeshView {
    struct PeerState {
        Peer peer;
        bool online = false;
    };
    QList<PeerState> peers;
    QList<ActiveAlarm> alarms;
    bool clockWarning = false;
    // The relay's devices that are not heard on the network here.
    QList<RemoteDevice> remotes;
    // The clearer's name of an alarm that is no longer active.
    std::function<std::optional<QString>(const QString& alarmId)> clearedBy;
};

// Turns successive views of the mesh into the events that happened between them: peers heard
// or changed, remote devices listed or changed, alarms that became active or ended, first
// acknowledgements, the clock warning.
class MeshEvents {
public:
    std::vector<nlohmann::ordered_json> next(const MeshView& view);

private:
    struct ReportedPeer {
        QString name;
        QString location;
        bool online = false;
    };
    struct ReportedRemote {
        QString name;
        QString location;
        QString platform;
        bool operator==(const ReportedRemote&) const = default;
    };
    void _peers(const MeshView& view, std::vector<nlohmann::ordered_json>& events);
    void _remotes(const MeshView& view, std::vector<nlohmann::ordered_json>& events);
    void _ended(const MeshView& view, std::vector<nlohmann::ordered_json>& events);
    void _alarms(const MeshView& view, std::vector<nlohmann::ordered_json>& events);

    QHash<QString, ReportedPeer> _reportedPeers;
    QHash<QString, ReportedRemote> _reportedRemotes;
    QHash<QString, QSet<QString>> _reportedAcks; // active alarm id -> devices reported
    bool _clockWarning = false;
};

} // namespace velmora
