/*
 * Works out an alarm display's content from plain lists: chooseAlarm picks the alarm to show,
 * ackFiguresOf counts and names who has answered and who has not. Both only read their arguments.
 */
#include "ui/alarm_figures.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora {

AlarmChoice chooseAlarm(const QList<ActiveAlarm>& alarms) {
    AlarmChoice choice;
    const auto incoming =
        std::find_if(alarms.begin(), alarms.end(), [](const ActiveAlarm& a) { return !a.mine; });
    // Another's alarm wins over an own one wherever it stands in the list, and others then
    // includes own alarms. With only own alarms, the first is shown and others stays empty.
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
    // Expected: everyone who could hear it now, plus whoever already answered.
    QHash<QString, QString> expected;
    for (const Peer& p : online)
        expected.insert(p.id, p.name);
    for (const RemoteDevice& d : remote) {
        // A device already online keeps its online name and counts once.
        if (d.reachable() && !expected.contains(d.id))
            expected.insert(d.id, d.name);
    }
    QHash<QString, QString> knownNames;
    for (const Peer& p : known)
        knownNames.insert(p.id, p.name);

    AckFigures figures;
    for (const QString& id : alarm.ackedBy) {
        QString name = alarm.ackNames.value(id);
        if (name.isEmpty())
            name = knownNames.value(id);
        if (name.isEmpty())
            name = id;
        figures.ackNames.append(name);
        // What remains are those yet to answer. If a, b and c are expected and a and an outsider x
        // answered, 2 are acknowledged, 2 missing and 4 expected.
        expected.remove(id);
    }
    figures.acknowledged = int(alarm.ackedBy.size());
    figures.expected = figures.acknowledged + int(expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        figures.missingNames.append(it.value().isEmpty() ? s.unnamed() : it.value());
    // Plain code-unit order: case matters, as in any list of ids.
    std::sort(figures.ackNames.begin(), figures.ackNames.end());
    std::sort(figures.missingNames.begin(), figures.missingNames.end());
    return figures;
}

} // namespace velmora
