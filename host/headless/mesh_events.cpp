/*
 * Compares each view with what was reported before and returns the differences as JSON events.
 * Every step adds its events to one list and brings its own record up to date, so a change is
 * reported once. The records start empty, so the first call reports the peers, remote devices and
 * alarms already in the view. Ended alarms are handled before active ones, and both steps share
 * _reportedAcks, whose keys are the alarms reported as active.
 */
#include "mesh_events.h"

#include "console_json.h"

#include <algorithm>

namespace velmora {

using nlohmann::ordered_json;

std::vector<ordered_json> MeshEvents::next(const MeshView& view) {
    std::vector<ordered_json> events;
    _peers(view, events);
    _remotes(view, events);
    _ended(view, events);
    _alarms(view, events);
    // The record starts as off, so a first view with the warning on gives an event and one with it
    // off gives none.
    if (view.clockWarning != _clockWarning) {
        _clockWarning = view.clockWarning;
        events.push_back(eventJson("clockWarning", {{"on", _clockWarning}}));
    }
    return events;
}

void MeshEvents::_peers(const MeshView& view, std::vector<ordered_json>& events) {
    // Updated in place: the mesh asks for a report every second, with every peer in the view.
    for (const auto& [peer, online] : view.peers) {
        auto before = _reportedPeers.find(peer.id);
        if (before == _reportedPeers.end()) {
            before = _reportedPeers.insert(peer.id, {});
        } else if (before->name == peer.name && before->location == peer.location &&
                   before->online == online) {
            continue;
        }
        *before = {peer.name, peer.location, online};
        events.push_back(eventJson("peer", peerJson(peer, online)));
    }
    // A peer the mesh forgot is reported again, as new, once it is heard again.
    if (_reportedPeers.size() != view.peers.size()) {
        // Each peer in the view is recorded by now, so a differing size means leftovers: with 3
        // recorded and 2 in the view, one is removed, without an event.
        QSet<QString> inView;
        for (const auto& state : view.peers)
            inView.insert(state.peer.id);
        _reportedPeers.removeIf([&](const auto& entry) { return !inView.contains(entry.key()); });
    }
}

// The record is rebuilt from this view alone, so a device that left drops out without an event.
void MeshEvents::_remotes(const MeshView& view, std::vector<ordered_json>& events) {
    QHash<QString, ReportedRemote> now;
    for (const auto& remote : view.remotes) {
        const ReportedRemote state{remote.name, remote.location, remote.platform};
        const auto before = _reportedRemotes.constFind(remote.id);
        if (before == _reportedRemotes.cend() || *before != state)
            events.push_back(eventJson("remote", remoteJson(remote)));
        now.insert(remote.id, state);
    }
    // One that leaves the list is reported again when it comes back.
    _reportedRemotes = std::move(now);
}

void MeshEvents::_ended(const MeshView& view, std::vector<ordered_json>& events) {
    QSet<QString> active;
    for (const auto& alarm : view.alarms)
        active.insert(alarm.id);
    // Collected before the removal, which would disturb the iteration, and sorted because a hash
    // has no fixed order.
    QList<QString> ended;
    for (auto it = _reportedAcks.cbegin(); it != _reportedAcks.cend(); ++it) {
        if (!active.contains(it.key()))
            ended.push_back(it.key());
    }
    std::sort(ended.begin(), ended.end());
    for (const auto& id : ended) {
        _reportedAcks.remove(id);
        // Without a clearer (the facility was changed) the name is empty.
        const auto by = view.clearedBy ? view.clearedBy(id) : std::nullopt;
        events.push_back(
            eventJson("cleared", {{"id", utf8(id)}, {"by", utf8(by.value_or(QString()))}}));
    }
}

void MeshEvents::_alarms(const MeshView& view, std::vector<ordered_json>& events) {
    // Oldest first, so the events follow the order in which the alarms arrived.
    for (auto it = view.alarms.crbegin(); it != view.alarms.crend(); ++it) {
        const ActiveAlarm& alarm = *it;
        auto reported = _reportedAcks.find(alarm.id);
        if (reported == _reportedAcks.end()) {
            events.push_back(eventJson("alarm", alarmJson(alarm)));
            // The empty set marks the alarm as reported; acknowledgements already in this same
            // view then follow as ack events.
            reported = _reportedAcks.insert(alarm.id, {});
        }
        // With A reported and A, C and B in the view, B and then C are sent. Reported devices stay
        // in the set while the alarm is active, so one that vanishes and returns is not sent
        // twice.
        QList<QString> newAcks;
        for (const auto& device : alarm.ackedBy) {
            if (!reported->contains(device))
                newAcks.push_back(device);
        }
        std::sort(newAcks.begin(), newAcks.end());
        for (const auto& device : newAcks) {
            reported->insert(device);
            events.push_back(eventJson("ack", {{"alarm", utf8(alarm.id)},
                                               {"device", utf8(device)},
                                               {"name", utf8(alarm.ackNames.value(device))}}));
        }
    }
}

} // namespace velmora
