/*
 * Formats an alarm's start and elapsed time, re-reading the text whenever the strings or either
 * time changes.
 */
#include "ui/since_line.h"

#include <chrono>

namespace velmora {

QString sinceText(const Strings& s, const QDateTime& start, const QDateTime& now) {
    const QString clock = start.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    // Only the clock text is converted to local time; msecsTo compares instants, so differing time
    // zones do not matter. A start 12 seconds before now gives 12000 ms.
    return s.since(clock, std::chrono::milliseconds(start.msecsTo(now)));
}

void SinceLine::setStrings(const Strings& strings) {
    if (strings == _strings)
        return;
    _strings = strings;
    Q_EMIT changed();
}

void SinceLine::setStart(const QDateTime& start) {
    if (start == _start)
        return;
    _start = start;
    Q_EMIT changed();
}

void SinceLine::setNow(const QDateTime& now) {
    if (now == _now)
        return;
    _now = now;
    Q_EMIT changed();
}

QString SinceLine::text() const {
    // Until both times are set the line stays empty.
    if (!_start.isValid() || !_now.isValid())
        return {};
    return sinceText(_strings, _start, _now);
}

} // namespace velmora
