// The mesh between network namespaces: raise-to-active latency of 200 alarms back to back and
// of 20 alarms after quiet spells, next to the raw UDP one-way time over the same link, and the
// CPU share of one device, idle and under the hello load of a 1000-device facility next to a
// process that only reads that load. Needs root and `ip`; run on demand.
#include "mesh_lab.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const QString kCode = QStringLiteral("7K3M-Q9X2-HB4T-D8RW-6PZN");
constexpr int kAlarms = 200;
constexpr int kQuietAlarms = 20;
constexpr int kQuietMs = 2500; // the last alarm's repeats and clears are over
constexpr int kEchoPort = 47999;
constexpr int kSinkPort = 47998;
constexpr int kCpuSeconds = 20;

struct Spread {
    double median;
    double p99;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
    };
    return {at(0.5), at(0.99)};
}

// --echo: sends every datagram back where it came from.
int runEcho() {
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, kEchoPort))
        return 1;
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(socket.pendingDatagramSize(), '\0');
            QHostAddress from;
            quint16 port = 0;
            socket.readDatagram(datagram.data(), datagram.size(), &from, &port);
            socket.writeDatagram(datagram, from, port);
        }
    });
    return QCoreApplication::exec();
}

// --sink: reads every datagram and drops it; the CPU baseline for a device under load.
int runSink() {
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, kSinkPort))
        return 1;
    QByteArray buffer(65'536, Qt::Uninitialized);
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        while (socket.hasPendingDatagrams())
            socket.readDatagram(buffer.data(), buffer.size());
    });
    return QCoreApplication::exec();
}

// --ping ADDRESS: one-way times (half the round trip) of a 300-byte datagram, in ms, one a line.
int runPing(const QString& address) {
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    const QByteArray datagram(300, 'x');
    for (int i = 0; i < kAlarms; ++i) {
        QElapsedTimer t;
        t.start();
        socket.writeDatagram(datagram, QHostAddress(address), kEchoPort);
        if (!socket.waitForReadyRead(1000))
            return 1;
        const qint64 ns = t.nsecsElapsed();
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
        std::printf("%.4f\n", static_cast<double>(ns) / 2e6);
    }
    return 0;
}

// User and system time of a process so far, in seconds.
double cpuSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which sits in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How often a process has gone to sleep so far: its voluntary context switches, all threads.
double wakeUpsOf(qint64 pid) {
    double total = 0;
    for (const QString& thread : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(thread));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    return total;
}

struct CpuShare {
    double percent; // of one core
    double wakeUpsPerS;
};

CpuShare cpuShareOver(qint64 pid, int seconds) {
    const double before = cpuSecondsOf(pid);
    const double wokenBefore = wakeUpsOf(pid);
    QElapsedTimer t;
    t.start();
    HeadlessDevice::pump(seconds * 1000);
    const double elapsed = static_cast<double>(t.elapsed()) / 1000;
    return {(cpuSecondsOf(pid) - before) / elapsed * 100, (wakeUpsOf(pid) - wokenBefore) / elapsed};
}

QString inNamespace(const NetnsLab& net, int index, const QStringList& command, QProcess& process) {
    process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                    net.deviceNamespace(index)} +
                                            command);
    return process.waitForStarted(5000) ? QString() : process.errorString();
}

int runBenchmark() {
    auto made = MeshLab::create(3);
    if (const auto* why = std::get_if<QString>(&made)) {
        std::fprintf(stderr, "mesh_network: %s\n", qPrintable(*why));
        return 1;
    }
    MeshLab& lab = *std::get<std::unique_ptr<MeshLab>>(made);
    const QString self = QCoreApplication::applicationFilePath();

    // Raw UDP over the same link, as a baseline.
    QProcess echo;
    QProcess ping;
    inNamespace(lab.net(), 1, {self, QStringLiteral("--echo")}, echo);
    HeadlessDevice::pump(300);
    inNamespace(lab.net(), 0, {self, QStringLiteral("--ping"), NetnsLab::address(1)}, ping);
    ping.waitForFinished(60000);
    std::vector<double> oneWay;
    for (const QByteArray& line : ping.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            oneWay.push_back(line.toDouble());
    echo.kill();
    echo.waitForFinished();
    if (oneWay.size() != kAlarms) {
        std::fprintf(stderr, "mesh_network: the UDP baseline failed\n");
        return 1;
    }

    HeadlessDevice& raiser =
        lab.launch(0, DeviceSetup{QStringLiteral("Raiser"), QStringLiteral("Room 1"), kCode});
    HeadlessDevice& receiver =
        lab.launch(1, DeviceSetup{QStringLiteral("Receiver"), QStringLiteral("Room 2"), kCode});
    if (!raiser.waitStarted() || !receiver.waitStarted()) {
        std::fprintf(stderr, "mesh_network: the devices did not start\n");
        return 1;
    }
    HeadlessDevice::pump(2500); // hellos both ways

    // Before any alarm: every alarm leaves relay forwards that are retried for hours when the
    // relay cannot be reached, and those would be measured here too. Idle starts once the start
    // has settled: two quiet seconds (a minute at most).
    for (int wait = 0; wait < 30; ++wait) {
        if (cpuShareOver(receiver.processId(), 2).percent <= 0.5)
            break;
    }
    const CpuShare idle = cpuShareOver(receiver.processId(), kCpuSeconds);
    QProcess load;
    inNamespace(lab.net(), 2,
                {QStringLiteral(MESH_LOAD_PATH), QStringLiteral("--code"), kCode,
                 QStringLiteral("--to"), NetnsLab::address(1), QStringLiteral("--seconds"),
                 QString::number(kCpuSeconds + 2)},
                load);
    HeadlessDevice::pump(2000); // every one of the 1000 has said hello once
    const CpuShare loaded = cpuShareOver(receiver.processId(), kCpuSeconds);
    load.waitForFinished(10000);
    const QByteArray loadReport = load.readAllStandardOutput().trimmed();

    // The same load into a process that only reads the datagrams, beside the device.
    QProcess sink;
    inNamespace(lab.net(), 1, {self, QStringLiteral("--sink")}, sink);
    HeadlessDevice::pump(300);
    inNamespace(lab.net(), 2,
                {QStringLiteral(MESH_LOAD_PATH), QStringLiteral("--code"), kCode,
                 QStringLiteral("--to"), NetnsLab::address(1), QStringLiteral("--port"),
                 QString::number(kSinkPort), QStringLiteral("--seconds"),
                 QString::number(kCpuSeconds + 2)},
                load);
    HeadlessDevice::pump(2000);
    const CpuShare sunk = cpuShareOver(sink.processId(), kCpuSeconds);
    load.waitForFinished(10000);
    sink.kill();
    sink.waitForFinished();

    // What the console's pipes cost alone: a command that only reads state.
    std::vector<double> console;
    for (int i = 0; i < kAlarms; ++i) {
        const DeviceLine reply = raiser.command(QStringLiteral("status"));
        console.push_back(static_cast<double>(reply.atNs - raiser.lastSentAtNs()) / 1e6);
    }

    // Raise to active, each alarm cleared before the next. Back to back, the earlier alarms'
    // repeats and clears make a stream of several hundred datagrams a second, which the
    // receiver reads on its timer; after a quiet spell an alarm is read as it arrives.
    const auto latencies = [&](int count, int quietMs) -> std::optional<std::vector<double>> {
        std::vector<double> latency;
        for (int i = 0; i < count; ++i) {
            HeadlessDevice::pump(quietMs);
            const std::size_t from = receiver.lineCount();
            const DeviceLine reply = raiser.command(QStringLiteral("raise"));
            const std::string id = textOf(reply.json, "id");
            const auto heard = receiver.waitFor(isEventWith("alarm", "id", id), 5000, from);
            if (id.empty() || !heard) {
                std::fprintf(stderr, "mesh_network: alarm %d was not heard\n", i);
                return std::nullopt;
            }
            latency.push_back(static_cast<double>(heard->atNs - raiser.lastSentAtNs()) / 1e6);
            const std::size_t clearFrom = receiver.lineCount();
            raiser.command(QStringLiteral("clear ") + QString::fromStdString(id));
            receiver.waitFor(isEventWith("cleared", "id", id), 5000, clearFrom);
        }
        return latency;
    };
    const auto backToBack = latencies(kAlarms, 0);
    const auto afterQuiet = latencies(kQuietAlarms, kQuietMs);
    if (!backToBack || !afterQuiet)
        return 1;

    const Spread udp = spreadOf(oneWay);
    const Spread alarm = spreadOf(*backToBack);
    const Spread quiet = spreadOf(*afterQuiet);
    const Spread pipes = spreadOf(console);
    std::printf("raw UDP one-way, %d datagrams:     median %.3f ms, p99 %.3f ms\n", kAlarms,
                udp.median, udp.p99);
    std::printf("raise to active, %d alarms:       median %.3f ms, p99 %.3f ms\n", kAlarms,
                alarm.median, alarm.p99);
    std::printf("raise to active after a quiet spell, %d alarms: median %.3f ms, p99 %.3f ms\n",
                kQuietAlarms, quiet.median, quiet.p99);
    std::printf("ratio alarm / UDP:                  median %.1fx, p99 %.1fx\n",
                alarm.median / udp.median, alarm.p99 / udp.p99);
    std::printf("console round trip (status), for scale: median %.3f ms, p99 %.3f ms\n",
                pipes.median, pipes.p99);
    std::printf("CPU share of one device, idle:      %.2f %% of a core, %.0f wake-ups/s\n",
                idle.percent, idle.wakeUpsPerS);
    std::printf("CPU share with 1000 peers' hellos:  %.2f %% of a core, %.0f wake-ups/s (%s)\n",
                loaded.percent, loaded.wakeUpsPerS, loadReport.constData());
    std::printf("CPU share of a process that only reads them: %.2f %% of a core, %.0f wake-ups/s\n",
                sunk.percent, sunk.wakeUpsPerS);
    std::printf("ratio device / reader: %.1fx\n", loaded.percent / sunk.percent);
    std::printf("cores: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QStringLiteral("--echo"))
        return runEcho();
    if (args.value(1) == QStringLiteral("--sink"))
        return runSink();
    if (args.value(1) == QStringLiteral("--ping"))
        return runPing(args.value(2));
    return runBenchmark();
}
