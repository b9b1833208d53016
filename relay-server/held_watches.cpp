#include "held_watches.h"

namespace velmora::relay {

std::optional<quint64> HeldWatches::hold(quint64 connection, const QString& group,
                                         const QString& dev, qint64 deadlineMs) {
    std::optional<quint64> older;
    auto& devices = _byFacility[group];
    if (const auto it = devices.find(dev); it != devices.end() && it->second != connection) {
        older = it->second;
        const auto entry = _byConnection.find(*older);
        _byDeadline.erase({entry->second.deadlineMs, *older});
        _byConnection.erase(entry);
    }
    drop(connection);
    devices[dev] = connection;
    _byConnection.emplace(connection, Entry{group, dev, deadlineMs});
    _byDeadline.emplace(deadlineMs, connection);
    return older;
}

bool HeldWatches::drop(quint64 connection) {
    const auto it = _byConnection.find(connection);
    if (it == _byConnection.end())
        return false;
    const auto facility = _byFacility.find(it->second.group);
    facility->second.erase(it->second.dev);
    if (facility->second.empty())
        _byFacility.erase(facility);
    _byDeadline.erase({it->second.deadlineMs, connection});
    _byConnection.erase(it);
    return true;
}

int HeldWatches::countOf(const QString& group) const {
    const auto it = _byFacility.find(group);
    return it == _byFacility.end() ? 0 : int(it->second.size());
}

bool HeldWatches::isWatching(const QString& group, const QString& dev) const {
    const auto it = _byFacility.find(group);
    return it != _byFacility.end() && it->second.contains(dev);
}

std::vector<quint64> HeldWatches::of(const QString& group) const {
    std::vector<quint64> connections;
    if (const auto it = _byFacility.find(group); it != _byFacility.end()) {
        for (const auto& [dev, connection] : it->second)
            connections.push_back(connection);
    }
    return connections;
}

std::vector<std::pair<QString, std::vector<quint64>>> HeldWatches::due(qint64 nowMs) const {
    std::vector<std::pair<QString, std::vector<quint64>>> groups;
    std::map<QString, std::size_t> index;
    for (auto it = _byDeadline.begin(); it != _byDeadline.end() && it->first <= nowMs; ++it) {
        const auto& group = _byConnection.at(it->second).group;
        const auto [at, added] = index.emplace(group, groups.size());
        if (added)
            groups.push_back({group, {}});
        groups[at->second].second.push_back(it->second);
    }
    return groups;
}

std::optional<qint64> HeldWatches::nextDeadline() const {
    if (_byDeadline.empty())
        return std::nullopt;
    return _byDeadline.begin()->first;
}

} // namespace velmora::relay
