#include "netns_lab.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString kIp = QStringLiteral("ip");
const QString kPrefixStart = QStringLiteral("vlme2e");

QStringList words(const QString& text) {
    return text.split(u' ', Qt::SkipEmptyParts);
}

void killEverythingIn(const QString& ns) {
    QString pids;
    if (runToEnd(kIp, {QStringLiteral("netns"), QStringLiteral("pids"), ns}, &pids))
        return;
    for (const QString& pid : pids.split(u'\n', Qt::SkipEmptyParts))
        ::kill(pid.toInt(), SIGKILL);
}

// Namespaces left by a run that was killed before it could clean up.
void removeOrphans() {
    QString list;
    if (runToEnd(kIp, {QStringLiteral("netns"), QStringLiteral("list")}, &list))
        return;
    static const QRegularExpression ours(QStringLiteral("^vlme2e(\\d+)x\\d+-\\S+"));
    for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts)) {
        const auto match = ours.match(line);
        if (!match.hasMatch())
            continue;
        const pid_t owner = match.captured(1).toInt();
        if (::kill(owner, 0) != 0 && errno == ESRCH)
            removeNamespace(match.captured(0));
    }
}

} // namespace

void removeNamespace(const QString& ns) {
    killEverythingIn(ns);
    (void)runToEnd(kIp, {QStringLiteral("netns"), QStringLiteral("delete"), ns});
}

std::optional<QString> runToEnd(const QString& program, const QStringList& arguments,
                                QString* output) {
    QProcess process;
    process.start(program, arguments);
    const QString call = program + u' ' + arguments.join(u' ');
    if (!process.waitForStarted(5000))
        return call + QStringLiteral(": cannot start");
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return call + QStringLiteral(": no end");
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return call + QStringLiteral(": ") +
               QString::fromUtf8(process.readAllStandardError()).trimmed();
    return std::nullopt;
}

std::variant<std::unique_ptr<NetnsLab>, QString> NetnsLab::create(int devices) {
    if (::geteuid() != 0)
        return QStringLiteral("needs root to make network namespaces");
    if (QStandardPaths::findExecutable(kIp).isEmpty())
        return QStringLiteral("needs the ip tool (iproute2)");
    removeOrphans();
    // Keeps labs of one process apart: the second lab of process 4711 gets the prefix
    // "vlme2e4711x2".
    static int labs = 0;
    const QString prefix = kPrefixStart + QString::number(QCoreApplication::applicationPid()) +
                           u'x' + QString::number(++labs);
    std::unique_ptr<NetnsLab> lab(new NetnsLab(prefix, devices));
    // On failure the lab goes out of scope here, and its destructor removes the namespaces made so
    // far.
    if (auto failure = lab->_build())
        return QStringLiteral("cannot make network namespaces: ") + *failure;
    return lab;
}

QString NetnsLab::_bridgeNamespace() const {
    return _prefix + QStringLiteral("-br");
}

QString NetnsLab::deviceNamespace(int index) const {
    return _prefix + QStringLiteral("-d") + QString::number(index);
}

QString NetnsLab::address(int index) {
    return QStringLiteral("198.18.0.") + QString::number(index + 1);
}

std::optional<QString> NetnsLab::_build() {
    const QString bridge = _bridgeNamespace();
    // One `ip` call per step; a lab of six devices takes a few dozen.
    auto ip = [](const QString& command) { return runToEnd(kIp, words(command)); };
    if (auto f = ip(QStringLiteral("netns add %1").arg(bridge)))
        return f;
    _made.push_back(bridge);
    if (auto f = ip(QStringLiteral("-n %1 link add br0 type bridge").arg(bridge)))
        return f;
    if (auto f = ip(QStringLiteral("-n %1 link set br0 up").arg(bridge)))
        return f;
    for (int i = 0; i < _devices; ++i) {
        const QString ns = deviceNamespace(i);
        if (auto f = ip(QStringLiteral("netns add %1").arg(ns)))
            return f;
        _made.push_back(ns);
        // Both ends are born inside namespaces: the machine's own never sees them.
        const QString steps[] = {
            QStringLiteral("-n %1 link add p%2 type veth peer name eth0 netns %3")
                .arg(bridge)
                .arg(i)
                .arg(ns),
            QStringLiteral("-n %1 link set p%2 master br0 up").arg(bridge).arg(i),
            QStringLiteral("-n %1 link set lo up").arg(ns),
            QStringLiteral("-n %1 addr add %2/24 dev eth0").arg(ns, address(i)),
            QStringLiteral("-n %1 link set eth0 up").arg(ns),
            QStringLiteral("-n %1 route add default dev eth0").arg(ns),
        };
        for (const auto& step : steps) {
            if (auto f = ip(step))
                return f;
        }
    }
    return std::nullopt;
}

NetnsLab::~NetnsLab() {
    for (auto it = _made.crbegin(); it != _made.crend(); ++it)
        removeNamespace(*it);
}

bool NetnsLab::addInputLoss(int index, int port, int percent) const {
    // The random number lies between 0 and 99, so with a percent of 30 the values 0 to 29 match,
    // about 30 of 100 datagrams. The counter stands behind the comparison and therefore counts
    // only what is dropped.
    const QString rule =
        QStringLiteral("add table inet loss\n"
                       "add chain inet loss input { type filter hook input priority 0; }\n"
                       "add rule inet loss input udp dport %1 numgen random mod 100 < %2 "
                       "counter drop\n")
            .arg(port)
            .arg(percent);
    QProcess nft;
    nft.start(kIp, {QStringLiteral("netns"), QStringLiteral("exec"), deviceNamespace(index),
                    QStringLiteral("nft"), QStringLiteral("-f"), QStringLiteral("-")});
    if (!nft.waitForStarted(5000))
        return false;
    nft.write(rule.toUtf8());
    // nft reads its rules from standard input up to the end of input; left open, it would keep
    // waiting until the timeout below.
    nft.closeWriteChannel();
    return nft.waitForFinished(10000) && nft.exitStatus() == QProcess::NormalExit &&
           nft.exitCode() == 0;
}

qint64 NetnsLab::droppedBy(int index) const {
    QString listing;
    if (runToEnd(kIp,
                 {QStringLiteral("netns"), QStringLiteral("exec"), deviceNamespace(index),
                  QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("table"),
                  QStringLiteral("inet"), QStringLiteral("loss")},
                 &listing))
        return -1;
    static const QRegularExpression counter(QStringLiteral("counter packets (\\d+)"));
    const auto match = counter.match(listing);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

NetnsLab::UdpCounters NetnsLab::udpCounters(int index) const {
    QString snmp;
    if (runToEnd(kIp,
                 {QStringLiteral("netns"), QStringLiteral("exec"), deviceNamespace(index),
                  QStringLiteral("cat"), QStringLiteral("/proc/net/snmp")},
                 &snmp))
        return {};
    // Two "Udp:" lines: the names, then the values.
    QStringList names;
    for (const QString& line : snmp.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Udp: ")))
            continue;
        const QStringList fields = words(line.mid(5));
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        UdpCounters counters;
        counters.received =
            fields.value(names.indexOf(QStringLiteral("InDatagrams")), QStringLiteral("-1"))
                .toLongLong();
        counters.bufferDrops =
            fields.value(names.indexOf(QStringLiteral("RcvbufErrors")), QStringLiteral("-1"))
                .toLongLong();
        return counters;
    }
    return {};
}
