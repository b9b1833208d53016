/*
 * Formats one history entry into a title and a two-line subtitle. historyRow draws on the
 * local-time helpers for the date and clock, and on the strings for the wording; empty names and
 * places fall back to the unnamed text.
 */
#include "ui/history_rows.h"

namespace velmora {

namespace {

const QString kDot = QStringLiteral(" · ");

QString orUnnamed(const QString& text, const Strings& strings) {
    return text.isEmpty() ? strings.unnamed() : text;
}

} // namespace

QString twoDigits(int n) {
    // 7 gives "07" and 12 gives "12"; a negative number is left as it is, since a zero must not
    // land before its sign.
    return n >= 0 && n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

QString dayText(const QDateTime& time) {
    const QDate day = time.toLocalTime().date();
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) +
           QLatin1Char('-') + twoDigits(day.day());
}

QString clockText(const QDateTime& time) {
    const QTime clock = time.toLocalTime().time();
    return twoDigits(clock.hour()) + QLatin1Char(':') + twoDigits(clock.minute());
}

HistoryRow historyRow(const HistoryEntry& entry, const Strings& strings) {
    HistoryRow row;
    row.drill = entry.drill;
    row.title = orUnnamed(entry.location, strings);
    if (entry.drill)
        row.title += kDot + strings.drillButton();

    const QString origin =
        entry.mine ? strings.historyFromHere() : strings.from(orUnnamed(entry.from, strings));
    // A cleared alarm whose clearer is unknown still gets its time, with the unnamed text in place
    // of the name.
    QString clearing =
        entry.clearedAt
            ? strings.historyCleared(clockText(*entry.clearedAt),
                                     orUnnamed(entry.clearedBy.value_or(QString()), strings))
            : strings.historyNoClear();
    if (!entry.acks.isEmpty())
        clearing += kDot + strings.historyAcks(static_cast<int>(entry.acks.size()));
    row.subtitle = dayText(entry.at) + QLatin1Char(' ') + clockText(entry.at) + kDot + origin +
                   QLatin1Char('\n') + clearing;
    return row;
}

} // namespace velmora
