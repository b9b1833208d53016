/*
 * Builds the rows afresh from the store and the strings at each read and keeps no copy. The
 * store's changed signal is relayed as this view's own, which makes QML read again; without a
 * store the list is empty.
 */
#include "ui/history_view.h"
#include "ui/watched_service.h"

#include "ui/history_rows.h"

#include <QVariantMap>

namespace velmora {

void HistoryView::setHistory(AlarmHistory* history) {
    if (rewatch(_history, history, &AlarmHistory::changed, this, &HistoryView::changed))
        Q_EMIT changed();
}

void HistoryView::setStrings(const Strings& strings) {
    if (_strings == strings)
        return;
    _strings = strings;
    Q_EMIT changed();
}

QVariantList HistoryView::rows() const {
    QVariantList rows;
    if (!_history)
        return rows;
    for (const HistoryEntry& entry : _history->entries()) {
        const HistoryRow row = historyRow(entry, _strings);
        // QML looks the values up by these keys, so they must match the row shape the header
        // promises.
        rows.append(QVariantMap{{QStringLiteral("drill"), row.drill},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("subtitle"), row.subtitle}});
    }
    return rows;
}

bool HistoryView::empty() const {
    return !_history || _history->entries().isEmpty();
}

} // namespace velmora
