// A hostile neighbour on the LAN against three devices, each in a network namespace, the
// neighbour in a fourth: floods of junk, envelopes of another facility, deep nesting and the
// largest datagrams while an alarm is raised (raise to active on the others, the console's
// answer, peers lost, the CPU of a device and the datagrams its kernel dropped), then replays:
// the last hello of a device that died, an alarm replayed to a device restarted after its
// clear, and a live device's datagrams as they would come back six minutes later. Needs root
// and `ip`; run on demand. `--sondrel PATH` runs another build of the device (an older one, to
// compare) in the same lab.
#include "mesh_lab.h"

#include "mesh/msg.h"
#include "security/facility_key.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

const QString kCode = QStringLiteral("7K3M-Q9X2-HB4T-D8RW-6PZN");
constexpr int kPort = 47474;
constexpr int kAttacker = 3;
const QString kBroadcast = QStringLiteral("198.18.0.255");

double cpuSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// --replayer FROM: in the neighbour's namespace, keeps what the device at FROM sends. Commands
// on standard input: "last" resends the last datagram heard from it every 2 s from then on;
// "keep" starts keeping every datagram, "hold" stops, "all" sends every kept one once. "old ID"
// sends, every second, a hello of ID as it would come back six minutes after it was sealed.
int runReplayer(const QString& from) {
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, kPort, QAbstractSocket::ShareAddress))
        return 1;
    const QHostAddress source(from);
    QByteArray last;
    bool keeping = false;
    std::vector<QByteArray> kept;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            if (d.senderAddress().toIPv4Address() != source.toIPv4Address())
                continue;
            last = d.data();
            if (keeping)
                kept.push_back(last);
        }
    });
    QTimer repeat;
    const FacilityKey key = *FacilityKey::fromCode(kCode);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        const QString command = QString::fromUtf8(line, n).trimmed();
        if (command == QStringLiteral("last")) {
            const QByteArray captured = last;
            QObject::connect(&repeat, &QTimer::timeout, [&socket, captured] {
                socket.writeDatagram(captured, QHostAddress(kBroadcast), kPort);
            });
            repeat.start(2000);
        } else if (command == QStringLiteral("keep")) {
            keeping = true;
        } else if (command == QStringLiteral("hold")) {
            keeping = false;
        } else if (command == QStringLiteral("all")) {
            for (const QByteArray& d : kept)
                socket.writeDatagram(d, QHostAddress(kBroadcast), kPort);
        } else if (command.startsWith(QStringLiteral("old "))) {
            Msg hello;
            hello.groupId = key.groupId();
            hello.senderId = command.mid(4);
            hello.senderName = QStringLiteral("Replayed");
            QObject::connect(&repeat, &QTimer::timeout, [&socket, key, hello] {
                socket.writeDatagram(
                    key.seal(hello.encode(), QDateTime::currentDateTimeUtc().addSecs(-360)),
                    QHostAddress(kBroadcast), kPort);
            });
            repeat.start(1000);
        }
        std::printf("ok\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

struct Lab {
    std::unique_ptr<MeshLab> lab;
    QStringList sondrel;

    HeadlessDevice& device(int i) { return lab->device(i); }

    bool start() {
        for (int i = 0; i < 3; ++i)
            lab->launch(i,
                        DeviceSetup{QStringLiteral("Device %1").arg(i),
                                    QStringLiteral("Room %1").arg(i), kCode},
                        {}, sondrel);
        for (int i = 0; i < 3; ++i) {
            if (!device(i).waitStarted())
                return false;
        }
        HeadlessDevice::pump(4000);
        return true;
    }

    void inAttacker(QProcess& process, const QStringList& command) {
        process.start(QStringLiteral("ip"),
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                  lab->net().deviceNamespace(kAttacker)} +
                          command);
        process.waitForStarted(5000);
    }
};

bool isPeerOffline(const nlohmann::ordered_json& line) {
    return textOf(line, "event") == "peer" && !flagOf(line, "online");
}

// A flood of `kinds` at `rate` for `seconds`, an alarm raised 1 s in.
void flood(Lab& lab, const QString& kinds, int rate, int seconds) {
    HeadlessDevice& raiser = lab.device(0);
    HeadlessDevice& hearer = lab.device(1);
    const auto counters = lab.lab->net().udpCounters(1);
    const double cpu = cpuSecondsOf(hearer.processId());
    const std::size_t from1 = hearer.lineCount();
    const std::size_t from2 = lab.device(2).lineCount();
    QProcess flooder;
    lab.inAttacker(flooder,
                   {QStringLiteral(MESH_FLOOD_PATH), QStringLiteral("--to"), kBroadcast,
                    QStringLiteral("--kinds"), kinds, QStringLiteral("--rate"),
                    QString::number(rate), QStringLiteral("--seconds"), QString::number(seconds)});
    QElapsedTimer took;
    took.start();
    HeadlessDevice::pump(1000);
    const DeviceLine status = hearer.command(QStringLiteral("status"), 30000);
    const double statusMs = ms(status.atNs - hearer.lastSentAtNs());
    const DeviceLine raised = raiser.command(QStringLiteral("raise"), 30000);
    const double raiseMs = ms(raised.atNs - raiser.lastSentAtNs());
    const std::string id = textOf(raised.json, "id");
    const qint64 raisedAt = raiser.lastSentAtNs();
    const int waitMs = (seconds + 15) * 1000;
    const auto heard1 = hearer.waitFor(isEventWith("alarm", "id", id), waitMs, from1);
    const auto heard2 = lab.device(2).waitFor(isEventWith("alarm", "id", id), waitMs, from2);
    flooder.waitForFinished(seconds * 1000 + 20000);
    const double floodSeconds = static_cast<double>(took.elapsed()) / 1000;
    const double cpuShare = (cpuSecondsOf(hearer.processId()) - cpu) / floodSeconds * 100;
    const auto after = lab.lab->net().udpCounters(1);
    int offline = 0;
    for (std::size_t i = from1; i < hearer.lineCount(); ++i)
        offline += isPeerOffline(hearer.lines()[i].json);
    const QByteArray sent = flooder.readAllStandardOutput().trimmed();
    const qint64 drops = after.bufferDrops - counters.bufferDrops;
    const qint64 taken = after.received - counters.received;
    std::printf("flood %s at %d/s for %d s: raise to active %s / %s ms; console answers "
                "(raise %.1f, status %.1f ms); device CPU %.1f %% of a core; kernel dropped %lld "
                "of %lld datagrams (%.1f %%); peers lost %d (%s)\n",
                qPrintable(kinds), rate, seconds,
                heard1 ? qPrintable(QString::number(ms(heard1->atNs - raisedAt), 'f', 1)) : "never",
                heard2 ? qPrintable(QString::number(ms(heard2->atNs - raisedAt), 'f', 1)) : "never",
                raiseMs, statusMs, cpuShare, static_cast<long long>(drops),
                static_cast<long long>(drops + taken),
                drops + taken > 0 ? 100.0 * static_cast<double>(drops) / (drops + taken) : 0.0,
                offline, sent.constData());
    std::fflush(stdout);
    raiser.command(QStringLiteral("clear ") + QString::fromStdString(id));
    HeadlessDevice::pump(4000);
}

// The last hello of device 2, replayed every 2 s once it died: how long device 1 lists it.
void replayedHello(Lab& lab) {
    QProcess replayer;
    lab.inAttacker(replayer, {QCoreApplication::applicationFilePath(), QStringLiteral("--replayer"),
                              NetnsLab::address(2)});
    HeadlessDevice::pump(3000);
    const std::string dead = utf8(lab.device(2).deviceId());
    const std::size_t from = lab.device(1).lineCount();
    lab.device(2).endInputAndWait();
    const qint64 diedAt = testClockNs();
    replayer.write("last\n");
    const auto gone = lab.device(1).waitFor(
        [&](const nlohmann::ordered_json& line) {
            return isPeerOffline(line) && textOf(line, "id") == dead;
        },
        40000, from);
    if (gone)
        std::printf("a dead device's last hello replayed every 2 s: listed offline %.1f s after "
                    "it died\n",
                    ms(gone->atNs - diedAt) / 1000);
    else
        std::printf("a dead device's last hello replayed every 2 s: still listed online 40 s "
                    "after it died\n");
    std::fflush(stdout);
    replayer.kill();
    replayer.waitForFinished();
}

// An alarm of device 0 kept by the neighbour, cleared, then replayed to device 1 after device 1
// restarted.
void replayedAlarm(Lab& lab) {
    QProcess replayer;
    lab.inAttacker(replayer, {QCoreApplication::applicationFilePath(), QStringLiteral("--replayer"),
                              NetnsLab::address(0)});
    HeadlessDevice::pump(1000);
    replayer.write("keep\n");
    HeadlessDevice::pump(200);
    const DeviceLine raised = lab.device(0).command(QStringLiteral("raise"));
    const std::string id = textOf(raised.json, "id");
    lab.device(1).waitFor(isEventWith("alarm", "id", id), 5000);
    HeadlessDevice::pump(1000);
    replayer.write("hold\n"); // the alarm's burst, not its clear
    HeadlessDevice::pump(200);
    lab.device(0).command(QStringLiteral("clear ") + QString::fromStdString(id));
    lab.device(1).waitFor(isEventWith("cleared", "id", id), 5000);
    HeadlessDevice::pump(1000);
    lab.device(1).endInputAndWait();
    lab.lab->launch(1, std::nullopt, {}, lab.sondrel);
    lab.device(1).waitStarted();
    HeadlessDevice::pump(1000);
    const qint64 replayedAt = testClockNs();
    replayer.write("all\n");
    const auto sounded = lab.device(1).waitFor(isEventWith("alarm", "id", id), 5000);
    if (sounded) {
        const auto cleared = lab.device(1).waitFor(isEventWith("cleared", "id", id), 10000);
        std::printf("an alarm replayed to a device restarted after its clear: sounded again "
                    "after %.1f ms, for %.1f s until a peer's clear\n",
                    ms(sounded->atNs - replayedAt),
                    cleared ? ms(cleared->atNs - sounded->atNs) / 1000 : -1.0);
    } else {
        std::printf("an alarm replayed to a device restarted after its clear: did not sound\n");
    }
    std::fflush(stdout);
    replayer.kill();
    replayer.waitForFinished();
}

// Hellos of `id` as they would come back six minutes after sealing: does device 1 warn?
void oldDatagrams(Lab& lab, const std::string& id, const char* whose) {
    QProcess replayer;
    lab.inAttacker(replayer, {QCoreApplication::applicationFilePath(), QStringLiteral("--replayer"),
                              NetnsLab::address(kAttacker)});
    HeadlessDevice::pump(500);
    const std::size_t from = lab.device(1).lineCount();
    replayer.write("old " + QByteArray::fromStdString(id) + "\n");
    const auto warned = lab.device(1).waitFor(
        [](const nlohmann::ordered_json& line) {
            return textOf(line, "event") == "clockWarning" && flagOf(line, "on");
        },
        8000, from);
    std::printf("datagrams of %s replayed six minutes old: %s\n", whose,
                warned ? "the clock warning comes on" : "no clock warning");
    std::fflush(stdout);
    replayer.kill();
    replayer.waitForFinished();
    HeadlessDevice::pump(31000); // until a warning is over
}

int runBenchmark(const QStringList& sondrel, int rate, int seconds) {
    Lab lab;
    lab.sondrel = sondrel;
    auto made = MeshLab::create(4);
    if (const auto* why = std::get_if<QString>(&made)) {
        std::fprintf(stderr, "mesh_attack: %s\n", qPrintable(*why));
        return 1;
    }
    lab.lab = std::move(std::get<std::unique_ptr<MeshLab>>(made));
    if (!lab.start()) {
        std::fprintf(stderr, "mesh_attack: the devices did not start\n");
        return 1;
    }
    std::printf("device: %s\n", qPrintable(sondrel.value(0)));
    flood(lab, QStringLiteral("junk"), rate, seconds);
    flood(lab, QStringLiteral("foreign"), rate, seconds);
    flood(lab, QStringLiteral("nested"), rate, seconds);
    flood(lab, QStringLiteral("oversized"), rate, seconds);
    flood(lab, QStringLiteral("junk,foreign,nested"), 100'000, seconds);
    oldDatagrams(lab, utf8(lab.device(2).deviceId()), "a live device");
    oldDatagrams(lab, "5170ed5170ed5170", "a device that is never heard otherwise");
    replayedAlarm(lab);
    replayedHello(lab);
    std::printf("cores: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QStringLiteral("--replayer"))
        return runReplayer(args.value(2));
    QStringList sondrel = sondrelHeadless();
    int rate = 10'000;
    int seconds = 10;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--sondrel"))
            sondrel[0] = args[i + 1];
        else if (args[i] == QStringLiteral("--rate"))
            rate = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--seconds"))
            seconds = args[i + 1].toInt();
    }
    return runBenchmark(sondrel, rate, seconds);
}
