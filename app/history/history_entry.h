#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One alarm this device raised or heard.
struct HistoryEntry {
    QString id;
    QDateTime at; // local time
    QString from;
    QString location;
    bool drill = false;
    bool mine = false;
    QStringList acks; // in order of first acknowledgement, each name once
    std::optional<QDateTime> clearedAt;
    std::optional<QString> clearedBy;

    bool operator==(const HistoryEntry&) const = default;
};

} // namespace velmora
