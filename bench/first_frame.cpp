// Start-up of the windowed program: process start to first frame of `sondrel` next to a minimal
// Qt Quick window of the same style, several runs each, medians and ratio; and, in the same
// `sondrel` runs, process start to the first hello datagram of a configured device. The first
// frame is reported from inside each program by the first-frame probe plugin.
//
// Needs an X display and a network namespace of its own, with loopback alone (`unshare -n`):
// the configured device sends to 127.0.0.2, where this tool listens.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kTimeoutMs = 15'000;
constexpr quint16 kPort = 47474;
const QHostAddress kListenAddress(QStringLiteral("127.0.0.2"));

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Start {
    std::optional<double> frameMs;
    std::optional<double> helloMs;
};

bool onlyLoopback() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::all_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
        return i.flags().testFlag(QNetworkInterface::IsLoopBack);
    });
}

bool writeConfiguredSettings(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("settings.json")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"deviceId":"0123456789abcdef","name":"Bench","location":"Room 1",)"
               R"("code":"7K3M-Q9X2-HB4T-D8RW-6PZN","port":47474,"extraTargets":["127.0.0.2"]})");
    return true;
}

// One start of `program`; stops it once both figures are in (or after the timeout).
Start measure(const QString& program, const QProcessEnvironment& environment,
              QUdpSocket* helloListener) {
    if (helloListener)
        while (helloListener->hasPendingDatagrams())
            helloListener->receiveDatagram();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    Start start;
    QByteArray errors;
    const qint64 startedNs = monotonicNs();
    process.start(program, {});
    const auto done = [&] { return start.frameMs && (!helloListener || start.helloMs); };
    while (!done() && monotonicNs() - startedNs < qint64(kTimeoutMs) * 1'000'000 &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(5);
        errors += process.readAllStandardError();
        const qsizetype at = errors.indexOf("first-frame ");
        if (!start.frameMs && at >= 0 && errors.indexOf('\n', at) > at) {
            const qint64 frameNs =
                errors.mid(at + 12, errors.indexOf('\n', at) - at - 12).toLongLong();
            start.frameMs = static_cast<double>(frameNs - startedNs) / 1e6;
        }
        if (helloListener && !start.helloMs && helloListener->hasPendingDatagrams())
            start.helloMs = static_cast<double>(monotonicNs() - startedNs) / 1e6;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    if (!done())
        std::fprintf(stderr, "first_frame: %s gave no %s; its errors:\n%s\n", qPrintable(program),
                     start.frameMs ? "hello" : "first frame", errors.constData());
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRuns(const char* label, const std::vector<double>& values) {
    std::printf("  %-28s", label);
    for (double v : values)
        std::printf(" %7.1f", v);
    std::printf("  ms\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!onlyLoopback()) {
        std::fprintf(stderr, "first_frame: a configured device broadcasts; run me in a network "
                             "namespace of my own (unshare -n)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "first_frame: needs an X display (xvfb-run)\n");
        return 2;
    }
    QTemporaryDir data;
    QUdpSocket helloListener;
    if (!data.isValid() || !writeConfiguredSettings(data.path()) ||
        !helloListener.bind(kListenAddress, kPort, QAbstractSocket::ReuseAddressHint)) {
        std::fprintf(stderr, "first_frame: cannot prepare the data folder or the listener\n");
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(PROBE_PLUGIN_DIR));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("firstframeprobe"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("PANIC_DATA_DIR"), data.path());
    environment.insert(QStringLiteral("PANIC_SILENT"), QStringLiteral("1"));

    // One start of each first, not counted: the page cache and the sound files of the folder.
    measure(QStringLiteral(BASELINE_PATH), environment, nullptr);
    measure(QStringLiteral(SONDREL_PATH), environment, &helloListener);

    std::vector<double> baseline;
    std::vector<double> frames;
    std::vector<double> hellos;
    for (int i = 0; i < kRuns; ++i) {
        const Start minimal = measure(QStringLiteral(BASELINE_PATH), environment, nullptr);
        const Start device = measure(QStringLiteral(SONDREL_PATH), environment, &helloListener);
        if (!minimal.frameMs || !device.frameMs || !device.helloMs)
            return 1;
        baseline.push_back(*minimal.frameMs);
        frames.push_back(*device.frameMs);
        hellos.push_back(*device.helloMs);
    }
    std::printf("Start-up, %d runs each (alternating):\n", kRuns);
    printRuns("minimal Qt Quick window", baseline);
    printRuns("sondrel, first frame", frames);
    printRuns("sondrel, first hello", hellos);
    std::printf("first frame: sondrel %.1f ms, minimal window %.1f ms, ratio %.2f (goal 1.2)\n",
                median(frames), median(baseline), median(frames) / median(baseline));
    std::printf("first hello after start: %.1f ms (goal 200 ms)\n", median(hellos));
    return 0;
}
