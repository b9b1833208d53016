/*
 * Decides what the alarm layer has to say about the active alarms, in free functions that keep no
 * state between calls. One alarm is picked from the list, the devices that acknowledged it or
 * still owe an answer are counted and named, and its raise time is read back out of its id.
 * AlarmView feeds the picked alarm into the other two steps.
 */
#include "ui/alarm_figures.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora {

AlarmChoice chooseAlarm(const QList<ActiveAlarm>& alarms) {
    AlarmChoice choice;
    // With the list newest first, this finds the newest incoming alarm. For own A, incoming B,
    // incoming C it shows B, and `others` becomes A and C, so our own alarms are listed there too.
    const auto incoming =
        std::find_if(alarms.begin(), alarms.end(), [](const ActiveAlarm& a) { return !a.mine; });
    if (incoming != alarms.end()) {
        choice.shown = *incoming;
        choice.incoming = true;
        for (const ActiveAlarm& a : alarms) {
            if (a.id != incoming->id)
                choice.others.append(a);
        }
    } else if (!alarms.isEmpty()) {
        choice.shown = alarms.first();
    }
    return choice;
}

AckFigures ackFiguresOf(const Strings& s, const ActiveAlarm& alarm, const QList<Peer>& online,
                        const QList<RemoteDevice>& remote, const QList<Peer>& known) {
    // A set, so a device found both on the local network and through the relay is held once.
    QSet<QString> reachable;
    for (const Peer& p : online)
        reachable.insert(p.id);
    for (const RemoteDevice& d : remote) {
        if (d.reachable())
            reachable.insert(d.id);
    }
    QHash<QString, QString> knownNames;
    for (const Peer& p : known)
        knownNames.insert(p.id, p.name);
    // The name a device gave last, else the one it had when it was expected.
    auto nameOf = [&](const QString& id) {
        QString name = knownNames.value(id);
        return name.isEmpty() ? alarm.expected.value(id) : name;
    };

    AckFigures figures;
    for (const QString& id : alarm.ackedBy) {
        QString name = alarm.ackNames.value(id);
        if (name.isEmpty())
            name = nameOf(id);
        figures.ackNames.append(name.isEmpty() ? id : name);
    }
    // `expected` is built from the two counts, not from the size of alarm.expected, because a
    // device outside that set may acknowledge too. Acknowledged by A and X, expected A and B: 2
    // acknowledged, 1 missing, 3 expected.
    int missing = 0;
    for (auto it = alarm.expected.cbegin(); it != alarm.expected.cend(); ++it) {
        if (alarm.ackedBy.contains(it.key()))
            continue;
        ++missing;
        QString name = nameOf(it.key());
        if (name.isEmpty())
            name = s.unnamed();
        // The mark is added before sorting, so it takes part in the order.
        if (!reachable.contains(it.key()))
            name += QLatin1Char(' ') + s.offlineMark();
        figures.missingNames.append(name);
    }
    figures.acknowledged = int(alarm.ackedBy.size());
    figures.expected = figures.acknowledged + missing;
    // Plain code-unit order: case matters, as in any list of ids.
    std::sort(figures.ackNames.begin(), figures.ackNames.end());
    std::sort(figures.missingNames.begin(), figures.missingNames.end());
    return figures;
}

QDateTime raiseTimeOf(const ActiveAlarm& alarm) {
    // The last dash is the separator, so a device id may contain dashes itself. Requiring dash > 0
    // rejects an id without a dash (-1) and one with nothing before it.
    const qsizetype dash = alarm.id.lastIndexOf(QLatin1Char('-'));
    const QStringView digits = QStringView(alarm.id).mid(dash + 1);
    bool ok = dash > 0 && !digits.isEmpty();
    // toLongLong alone would also take a sign, so each character is checked first; a number too
    // large for 64 bits is caught by `ok` afterwards.
    for (const QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qint64 ms = ok ? digits.toLongLong(&ok) : 0;
    if (!ok)
        return alarm.raisedAt;
    const QDateTime raised = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // A raiser whose clock runs ahead would otherwise count down from the future.
    return alarm.raisedAt.isValid() && raised > alarm.raisedAt ? alarm.raisedAt : raised;
}

} // namespace velmora
