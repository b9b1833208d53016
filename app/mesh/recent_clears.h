#pragma once

#include "history/history_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora {

struct RecentClear {
    QString alarmId;
    QDateTime at;
    QString by;
};

// The alarms of the history cleared less than `memoryMs` before `now`: what a device that
// restarts must go on refusing, since their sealed messages can still come back (repeated by a
// device that missed the clear, handed back by the relay, or replayed on the network).
QList<RecentClear> recentClears(const QList<HistoryEntry>& entries, const QDateTime& now,
                                qint64 memoryMs);

} // namespace velmora
