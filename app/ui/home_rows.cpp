/*
 * Maps counts and devices to icons, colours and texts without keeping any state. The caller
 * supplies the current time, so one value of it can serve a whole list.
 */
#include "ui/home_rows.h"

namespace velmora {

using namespace Qt::Literals::StringLiterals;

namespace {
const QColor green{0x2E, 0x7D, 0x32};
const QColor teal{0x00, 0x69, 0x5C};
const QColor red{0xB7, 0x1C, 0x1C};
const QColor greenAccent{0x69, 0xF0, 0xAE};
const QColor tealAccent{0x64, 0xFF, 0xDA};

QColor whiteAt(double opacity) {
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

QString titleOf(const Strings& s, const QString& name) {
    return name.isEmpty() ? s.unnamed() : name;
}
} // namespace

Banner bannerOf(const Strings& s, int lan, int remote) {
    const QString text = s.network(lan, remote);
    // A device on the local network outranks the relay: lan 1 and remote 5 give green, 0 and 5
    // teal, 0 and 0 red.
    if (lan >= 1)
        return {green, u"wifi_tethering"_s, text};
    if (remote > 0)
        return {teal, u"public"_s, text};
    return {red, u"portable_wifi_off"_s, text};
}

DeviceRow peerRow(const Strings& s, const Peer& peer) {
    const QString icon = peer.role == DeviceRole::phone ? u"smartphone"_s : u"computer"_s;
    return {icon, greenAccent, titleOf(s, peer.name), peer.location};
}

QString remoteStatus(const Strings& s, const RemoteDevice& device, const QDateTime& now) {
    if (device.live)
        return s.remoteLive();
    if (!device.push)
        return s.remoteOff();
    // Whole days, rounded down: 47 hours give 1 and still the push text, 48 hours give 2 and the
    // quiet text. A device with no seenAt counts as 0 days.
    const qint64 days = device.seenAt ? device.seenAt->secsTo(now) / 86400 : 0;
    return days < 2 ? s.remotePush() : s.remoteQuiet(int(days));
}

DeviceRow remoteRow(const Strings& s, const RemoteDevice& device, const QDateTime& now) {
    const QString icon = device.platform == u"desktop"_s ? u"computer"_s : u"smartphone"_s;
    // Live wins over push, in the same order as in remoteStatus, so colour and text agree.
    const QColor color = device.live ? tealAccent : device.push ? whiteAt(0.70) : whiteAt(0.24);
    const QString status = remoteStatus(s, device, now);
    const QString subtitle =
        device.location.isEmpty() ? status : device.location + u" · "_s + status;
    return {icon, color, titleOf(s, device.name), subtitle};
}

} // namespace velmora
