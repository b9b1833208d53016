#include "relay_lab.h"

#include "test_tls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString kRelayAddress = QStringLiteral("198.18.0.1");
constexpr int kRelayPort = 8443;

// Each link takes a block of four addresses, a /30, with host 1 on the relay side and host 2 on
// the device. Index 0 gives .9 and .10, index 1 gives .13 and .14. Starting at 8 keeps the blocks
// clear of the relay's own .1.
QString linkAddress(int index, int host) {
    return QStringLiteral("198.18.0.") + QString::number(8 + 4 * index + host);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

std::variant<std::unique_ptr<RelayLab>, QString> RelayLab::create() {
    if (::geteuid() != 0)
        return QStringLiteral("needs root to make network namespaces");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("needs the ip tool (iproute2)");
    // Counts apart from NetnsLab, so both kinds of lab can get the same prefix in one process; the
    // suffixes "-relay" and "-rd0" against "-br" and "-d0" keep the names distinct.
    static int labs = 0;
    // The same pattern as NetnsLab's names, so a killed run's leftovers are removed as its are.
    const QString prefix = QStringLiteral("vlme2e") +
                           QString::number(QCoreApplication::applicationPid()) + u'x' +
                           QString::number(++labs);
    std::unique_ptr<RelayLab> lab(new RelayLab(prefix));
    // Checked before the first namespace is made, since the relay's files and the device folders
    // all go in there.
    if (!lab->_data.isValid())
        return QStringLiteral("cannot make a temporary folder");
    if (auto failure = lab->_build())
        return QStringLiteral("cannot make network namespaces: ") + *failure;
    if (auto failure = lab->_startRelay())
        return QStringLiteral("the relay server did not start: ") + *failure;
    return lab;
}

QString RelayLab::_relayNamespace() const {
    return _prefix + QStringLiteral("-relay");
}

QString RelayLab::_deviceNamespace(int index) const {
    return _prefix + QStringLiteral("-rd") + QString::number(index);
}

QString RelayLab::deviceAddress(int index) {
    return linkAddress(index, 2);
}

std::optional<QString> RelayLab::_build() {
    auto ip = [](const QString& command) {
        return runToEnd(QStringLiteral("ip"), command.split(u' ', Qt::SkipEmptyParts));
    };
    const QString relay = _relayNamespace();
    if (auto f = ip(QStringLiteral("netns add %1").arg(relay)))
        return f;
    _made.push_back(relay);
    for (const QString& step :
         {QStringLiteral("-n %1 link set lo up").arg(relay),
          QStringLiteral("-n %1 addr add %2/32 dev lo").arg(relay, kRelayAddress)}) {
        if (auto f = ip(step))
            return f;
    }
    // A relay namespace that routed between its links would be a LAN path.
    if (auto f = runToEnd(QStringLiteral("ip"),
                          {QStringLiteral("netns"), QStringLiteral("exec"), relay,
                           QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("echo 0 > /proc/sys/net/ipv4/ip_forward")}))
        return f;
    for (int i = 0; i < kDevices; ++i) {
        const QString ns = _deviceNamespace(i);
        if (auto f = ip(QStringLiteral("netns add %1").arg(ns)))
            return f;
        _made.push_back(ns);
        const QString steps[] = {
            QStringLiteral("-n %1 link add r%2 type veth peer name eth0 netns %3")
                .arg(relay)
                .arg(i)
                .arg(ns),
            QStringLiteral("-n %1 addr add %2/30 dev r%3").arg(relay, linkAddress(i, 1)).arg(i),
            QStringLiteral("-n %1 link set r%2 up").arg(relay).arg(i),
            QStringLiteral("-n %1 link set lo up").arg(ns),
            QStringLiteral("-n %1 addr add %2/30 dev eth0").arg(ns, linkAddress(i, 2)),
            QStringLiteral("-n %1 link set eth0 up").arg(ns),
            QStringLiteral("-n %1 route add default via %2 dev eth0").arg(ns, linkAddress(i, 1)),
        };
        for (const auto& step : steps) {
            if (auto f = ip(step))
                return f;
        }
    }
    return std::nullopt;
}

std::optional<QString> RelayLab::_startRelay() {
    const auto tls = velmora::test::makeTestTls(_data.path(), kRelayAddress);
    _caFile = tls.caFile;
    const QString cert = _data.filePath(QStringLiteral("relay-cert.pem"));
    const QString key = _data.filePath(QStringLiteral("relay-key.pem"));
    if (!writeFile(cert, tls.leaf.toPem() + tls.ca.toPem()) || !writeFile(key, tls.leafKey.toPem()))
        return QStringLiteral("cannot write the certificate files");
    _relay.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    _relay.start(QStringLiteral("ip"),
                 {QStringLiteral("netns"), QStringLiteral("exec"), _relayNamespace(),
                  QStringLiteral(VELMORA_RELAY_PATH), QStringLiteral("--listen"), kRelayAddress,
                  QStringLiteral("--port"), QString::number(kRelayPort), QStringLiteral("--cert"),
                  cert, QStringLiteral("--key"), key, QStringLiteral("--db"),
                  _data.filePath(QStringLiteral("relay.sqlite")), QStringLiteral("--key-file"),
                  _data.filePath(QStringLiteral("relay-store.key"))});
    QElapsedTimer t;
    t.start();
    while (!_relayErrors.contains("listening on")) {
        if (t.elapsed() > 10000 || _relay.state() == QProcess::NotRunning)
            return QString::fromUtf8(_relayErrors + _relay.readAllStandardError());
        _relay.waitForReadyRead(100);
        _relayErrors += _relay.readAllStandardError();
    }
    return std::nullopt;
}

HeadlessDevice& RelayLab::launch(int index, const std::optional<DeviceSetup>& setup) {
    const QString dir = _data.filePath(QStringLiteral("device") + QString::number(index));
    QDir().mkpath(dir);
    if (setup)
        writeDeviceSettings(dir, *setup);
    const QString relayUrl = QStringLiteral("https://%1:%2").arg(kRelayAddress).arg(kRelayPort);
    // The relay URL and the CA file are the first two arguments of the device program, in that
    // order. The URL names the address the certificate was made for, so host name checking can
    // succeed.
    _devices.at(index) = std::make_unique<HeadlessDevice>(
        QStringLiteral("relay device ") + QString::number(index) + QStringLiteral(" (") +
            deviceAddress(index) + u')',
        _deviceNamespace(index), dir, headlessEnvironment(),
        QStringList{QStringLiteral(RELAY_HEADLESS_DEVICE_PATH), relayUrl, _caFile});
    return *_devices.at(index);
}

std::string RelayLab::transcript() {
    std::string text;
    for (const auto& device : _devices) {
        if (device)
            text += device->transcript();
    }
    // Each read empties the process's buffer, so the text is added to what was kept before; a
    // second call still shows everything.
    _relayErrors += _relay.readAllStandardError();
    return text + "relay stderr: " + _relayErrors.toStdString() + "\n";
}

RelayLab::~RelayLab() {
    _devices.clear();
    if (_relay.state() != QProcess::NotRunning) {
        // Waiting after the kill lets the relay end before its namespace and the folder with its
        // database go.
        _relay.kill();
        _relay.waitForFinished(5000);
    }
    for (auto it = _made.crbegin(); it != _made.crend(); ++it)
        removeNamespace(*it);
}
