/*
 * Holds a snapshot of the alarm to display and turns it into texts, colours and rows for QML. A
 * change of mesh, strings or mesh state leads to _refresh, which rebuilds the whole snapshot and
 * then signals; the getters only read it. Mute and clear requests go straight to the mesh and
 * leave the snapshot alone until the next refresh.
 */
#include "ui/alarm_view.h"

#include "ui/alarm_figures.h"
#include "ui/watched_service.h"

#include <QVariantMap>

namespace velmora {

using namespace Qt::Literals::StringLiterals;

void AlarmView::setMesh(MeshService* mesh) {
    if (rewatch(_mesh, mesh, &MeshService::changed, this, &AlarmView::_refresh))
        _refresh();
}

void AlarmView::setStrings(const Strings& strings) {
    if (strings == _strings)
        return;
    // Stored before the refresh, which builds the cleared line and the fallback device names from
    // these strings.
    _strings = strings;
    _refresh();
}

QString AlarmView::place() const {
    return _alarm.originLocation.isEmpty() ? u"?"_s : _alarm.originLocation;
}

QString AlarmView::fromLine() const {
    return _strings.from(_alarm.originName);
}

QStringList AlarmView::otherLines() const {
    QStringList lines;
    for (const ActiveAlarm& a : _others)
        lines.append(_strings.alsoActive(a.originLocation, a.originName));
    return lines;
}

QDateTime AlarmView::raisedAt() const {
    return raiseTimeOf(_alarm);
}

QString AlarmView::receivedText() const {
    return _strings.receivedBy(_acknowledged, _expected);
}

// Green from the first acknowledgement on, however many are missing: 1 of 5 is green, 0 of 5
// orange.
QColor AlarmView::receivedColor() const {
    return _acknowledged >= 1 ? QColor(0x66, 0xBB, 0x6A) : QColor(0xFF, 0xA7, 0x26);
}

QVariantList AlarmView::ackRows() const {
    QVariantList rows;
    for (const QString& name : _ackNames)
        rows.append(QVariantMap{{u"name"_s, name}, {u"acked"_s, true}, {u"heading"_s, false}});
    // The first missing device carries the heading of the dimmed part.
    for (const QString& name : _missingNames) {
        rows.append(QVariantMap{
            {u"name"_s, name}, {u"acked"_s, false}, {u"heading"_s, name == _missingNames.first()}});
    }
    return rows;
}

QString AlarmView::announcement() const {
    if (_mode != Mode::Incoming)
        return {};
    return _strings.alarmNotifTitle(place(), _alarm.drill) + u". "_s + fromLine();
}

// Both checks are needed here and in clearAlarm: the mesh pointer turns null when the service is
// destroyed, while _mode keeps its last value until a refresh. Muting applies to incoming alarms
// only; clearing also works on our own.
void AlarmView::muteHere() {
    if (_mesh && _mode == Mode::Incoming)
        _mesh->muteHere(_alarm.id);
}

void AlarmView::clearAlarm() {
    if (_mesh && _mode != Mode::Hidden)
        _mesh->clearAlarm(_alarm.id);
}

void AlarmView::_refresh() {
    // Without a mesh the empty list leads to Hidden, which also resets the alarm, the figures and
    // the names of the previous one.
    AlarmChoice choice = chooseAlarm(_mesh ? _mesh->alarms() : QList<ActiveAlarm>{});
    _mode = !choice.shown ? Mode::Hidden : choice.incoming ? Mode::Incoming : Mode::Sent;
    // A default alarm stands in when none is shown, so the getters need no check of their own.
    _alarm = choice.shown.value_or(ActiveAlarm{});
    _others = std::move(choice.others);
    AckFigures figures;
    // Only our own alarm has figures; otherwise they stay 0 with empty name lists. Sent implies
    // that the mesh gave an alarm, so _mesh is not null here.
    if (_mode == Mode::Sent) {
        figures = ackFiguresOf(_strings, _alarm, _mesh->onlinePeers(), _mesh->remoteDevices(),
                               _mesh->peers());
    }
    _acknowledged = figures.acknowledged;
    _expected = figures.expected;
    _ackNames = figures.ackNames;
    _missingNames = figures.missingNames;
    const std::optional<ClearNotice> clear = _mesh ? _mesh->recentClear() : std::nullopt;
    _clearedLine = clear
                       ? _strings.clearedByAt(clear->by.isEmpty() ? _strings.unnamed() : clear->by,
                                              clear->at.toLocalTime().toString(u"HH:mm"_s))
                       : QString();
    // Emitted last, so that bindings reading several properties see one consistent snapshot.
    Q_EMIT changed();
}

} // namespace velmora
