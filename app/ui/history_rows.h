#pragma once

#include "history/history_entry.h"
#include "settings/strings.h"

#include <QDateTime>
#include <QString>

namespace velmora {

// One line of the history list as shown.
struct HistoryRow {
    bool drill = false;
    QString title;
    QString subtitle; // two lines
};

// n in decimal, at least two digits.
QString twoDigits(int n);
// The local date as year-month-day, the year with all its digits.
QString dayText(const QDateTime& time);
// The local hour and minute, 24-hour, without seconds.
QString clockText(const QDateTime& time);
HistoryRow historyRow(const HistoryEntry& entry, const Strings& strings);

} // namespace velmora
