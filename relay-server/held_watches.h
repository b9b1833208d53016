#pragma once

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::relay {

// The watches the relay holds, one per connection and one per device of a facility, found by
// facility, by device and by deadline without a scan of the others.
class HeldWatches {
public:
    // Holds the watch of `dev` on `connection` until `deadlineMs`. An older hold of the same
    // device is taken out; its connection is returned, to be answered now.
    std::optional<quint64> hold(quint64 connection, const QString& group, const QString& dev,
                                qint64 deadlineMs);
    // Takes a connection's hold out; false when it held none.
    bool drop(quint64 connection);

    int count() const { return int(_byConnection.size()); }
    int countOf(const QString& group) const;
    bool isWatching(const QString& group, const QString& dev) const;
    // The connections holding a watch of the facility.
    std::vector<quint64> of(const QString& group) const;
    // The facilities with holds due by `nowMs`, each with those connections, in deadline order.
    std::vector<std::pair<QString, std::vector<quint64>>> due(qint64 nowMs) const;
    std::optional<qint64> nextDeadline() const;

private:
    struct Entry {
        QString group;
        QString dev;
        qint64 deadlineMs;
    };
    std::unordered_map<quint64, Entry> _byConnection;
    std::set<std::pair<qint64, quint64>> _byDeadline;          // (deadline, connection)
    std::map<QString, std::map<QString, quint64>> _byFacility; // group -> dev -> connection
};

} // namespace velmora::relay
