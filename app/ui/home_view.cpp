/*
 * Gathers the home screen's content from the mesh and the settings. The device rows and the count
 * of online peers are cached by _refresh, while banner, button and clock values are worked out
 * when read. Two signals keep the costly list apart from the rest: one fires on every refresh, the
 * other only when the rows differ.
 */
#include "ui/home_view.h"

#include "ui/home_rows.h"
#include "ui/watched_service.h"

#include <QVariantMap>

namespace velmora {

using namespace Qt::Literals::StringLiterals;

namespace {
// Maps compare by value, which is what lets _refresh notice that a rebuilt list equals the old
// one.
QVariantMap toMap(const DeviceRow& row) {
    return {{u"icon"_s, row.icon},
            {u"iconColor"_s, row.iconColor},
            {u"title"_s, row.title},
            {u"subtitle"_s, row.subtitle}};
}
} // namespace

void HomeView::setMesh(MeshService* mesh) {
    if (rewatch(_mesh, mesh, &MeshService::changed, this, &HomeView::_refresh))
        _refresh();
}

void HomeView::setSettings(Settings* settings) {
    if (rewatch(_settings, settings, &Settings::changed, this, &HomeView::_refresh))
        _refresh();
}

void HomeView::setStrings(const Strings& strings) {
    if (strings == _strings)
        return;
    _strings = strings;
    _refresh();
}

void HomeView::_refresh() {
    QVariantList rows;
    // Reset first, so that a mesh that has gone away leaves no old count in the banner.
    _lan = 0;
    if (_mesh) {
        const QList<Peer> online = _mesh->onlinePeers();
        _lan = int(online.size());
        for (const Peer& peer : online)
            rows.append(toMap(peerRow(_strings, peer)));
        // Read once, so that all relay devices are judged against the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const RemoteDevice& device : _mesh->remoteDevices())
            rows.append(toMap(remoteRow(_strings, device, now)));
    }
    // Compared before the move, which leaves `rows` without its content; the result is needed
    // again for the second signal.
    const bool rowsDiffer = rows != _rows;
    if (rowsDiffer)
        _rows = std::move(rows);
    // Sent even when the rows are equal, since the banner, clock warning, device line or button
    // may have changed without them.
    Q_EMIT changed();
    if (rowsDiffer)
        Q_EMIT rowsChanged();
}

QString HomeView::deviceLine() const {
    if (!_settings)
        return {};
    return _settings->name() + u" · "_s + _settings->location();
}

// The three banner getters pass the same counts to bannerOf, so colour, icon and text belong
// together. A count that influences one must be passed in all three.
QColor HomeView::bannerColor() const {
    return bannerOf(_strings, _lan, _remote()).fill;
}

QString HomeView::bannerIcon() const {
    return bannerOf(_strings, _lan, _remote()).icon;
}

QString HomeView::bannerText() const {
    return bannerOf(_strings, _lan, _remote()).text;
}

bool HomeView::clockWarning() const {
    return _mesh && _mesh->clockWarning();
}

// Without settings _drill() is false, so label and colour are those of a real alarm.
QString HomeView::buttonLabel() const {
    return _drill() ? _strings.drillButton() : _strings.alarmButton();
}

QColor HomeView::buttonColor() const {
    // A deep orange: white on the brighter #EF6C00 read at 3.1:1.
    return _drill() ? QColor(0xB8, 0x4D, 0x00) : QColor(0x15, 0x65, 0xC0);
}

// The history is reached through the mesh and not owned here; without a mesh there is none.
AlarmHistory* HomeView::history() const {
    return _mesh ? &_mesh->history() : nullptr;
}

void HomeView::raiseAlarm() {
    if (_mesh)
        (void)_mesh->raiseAlarm();
}

int HomeView::_remote() const {
    return _mesh ? _mesh->remoteReachable() : 0;
}

bool HomeView::_drill() const {
    return _settings && _settings->drill();
}

} // namespace velmora
