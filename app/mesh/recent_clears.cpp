#include "mesh/recent_clears.h"

namespace velmora {

QList<RecentClear> recentClears(const QList<HistoryEntry>& entries, const QDateTime& now,
                                qint64 memoryMs) {
    QList<RecentClear> clears;
    for (const HistoryEntry& entry : entries) {
        // A clear the clock puts in the future is kept too: it is recent whatever the clock did.
        if (entry.clearedAt && entry.clearedAt->msecsTo(now) <= memoryMs)
            clears.append({entry.id, *entry.clearedAt, entry.clearedBy.value_or(QString())});
    }
    return clears;
}

} // namespace velmora
