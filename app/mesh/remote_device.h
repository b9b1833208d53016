#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// A device of the facility known to the relay.
struct RemoteDevice {
    QString id;
    QString name;
    QString location;
    QString platform;
    bool live = false;
    bool push = false;
    std::optional<QDateTime> seenAt;

    // The relay can reach it now, or wake it with a push.
    bool reachable() const { return live || push; }
};

} // namespace velmora
