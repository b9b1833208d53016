// A headless device on a hostile relay: its memory while answers longer than the 4 MB cap come
// in (without their length, so it must read until the cap), next to the cap; and the watch
// rate and CPU share while the relay answers every watch at once, next to the same device on
// a relay that holds its watches. All on 127.0.0.1; run it in a network namespace of its own:
//     tests/support/in_netns.sh build/default/bench/relay_hostile
#include "headless_device.h"
#include "mesh_lab.h"
#include "relay/relay_answer.h"
#include "scripted_https_server.h"
#include "test_tls.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A field of /proc/<pid>/status in kB.
qint64 statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// User and system time of the process so far, in clock ticks.
qint64 cpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

qsizetype watches(const ScriptedHttpsServer& server) {
    qsizetype count = 0;
    for (const auto& request : server.requests)
        count += request.head.startsWith("POST /v1/watch ") ? 1 : 0;
    return count;
}

// A configured device broadcasts: only where loopback is all there is.
bool onlyLoopback() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

struct Run {
    QTemporaryDir folder;
    velmora::test::TestTls tls = velmora::test::makeTestTls(folder.path());
    ScriptedHttpsServer server{tls};
    std::unique_ptr<HeadlessDevice> device;

    bool start() {
        writeDeviceSettings(folder.path(), {QStringLiteral("Ana"), QStringLiteral("Sala 1"),
                                            QStringLiteral("35ERFYBEPQC91TVJQK92"), 47603});
        device = std::make_unique<HeadlessDevice>(
            QStringLiteral("device"), QString(), folder.path(), headlessEnvironment(),
            QStringList{QStringLiteral(RELAY_HEADLESS_DEVICE_PATH), server.url().toString(),
                        tls.caFile});
        return device->waitStarted();
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!onlyLoopback()) {
        std::fprintf(stderr, "relay_hostile: run me in a network namespace of my own "
                             "(tests/support/in_netns.sh)\n");
        return 2;
    }
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);

    QByteArray swarm = "{\"devices\":[{}";
    while (swarm.size() < velmora::kMaxRelayAnswerBytes - 8)
        swarm += ",{}";
    swarm += "]}";
    const struct {
        const char* name;
        ScriptedHttpsServer::Answer answer;
    } hostile[] = {
        {"16 MB answers without a length",
         {.body = "{\"x\":\"" + QByteArray(16 << 20, 'a') + "\"}", .announceLength = false}},
        {"4 MB answers of empty devices", {.body = swarm}},
    };
    for (const auto& h : hostile) {
        Run run;
        // Quiet first: every watch answered after a second, with nothing in it.
        run.server.answer = {.body = "{\"v\":1}", .delay = 1000ms};
        if (!run.start())
            return 1;
        HeadlessDevice::pump(3000);
        const qint64 pid = run.device->processId();
        const qint64 idle = statusKb(pid, "VmRSS:");
        run.server.answer = h.answer;
        HeadlessDevice::pump(8000);
        const qint64 peak = statusKb(pid, "VmHWM:");
        const double cap = double(velmora::kMaxRelayAnswerBytes) / 1024.0;
        std::printf("memory while %s come in: %lld kB above the idle %lld kB; the answer cap "
                    "%.0f kB; ratio %.2f (goal <= 2)\n",
                    h.name, static_cast<long long>(peak - idle), static_cast<long long>(idle), cap,
                    double(peak - idle) / cap);
        run.device->endInputAndWait();
    }

    double held = 0;
    for (const bool atOnce : {false, true}) {
        Run run;
        if (atOnce)
            run.server.answer = {.body = "{\"v\":1}"};
        else
            run.server.answer.status.reset();
        if (!run.start())
            return 1;
        HeadlessDevice::pump(2000);
        const qint64 pid = run.device->processId();
        const qsizetype before = watches(run.server);
        const qint64 ticks = cpuTicks(pid);
        constexpr int kSeconds = 10;
        HeadlessDevice::pump(kSeconds * 1000);
        const double share =
            100.0 * double(cpuTicks(pid) - ticks) / double(ticksPerSecond * kSeconds);
        const double rate = double(watches(run.server) - before) / kSeconds;
        if (!atOnce) {
            held = share;
            std::printf("a relay that holds every watch: %.2f %% of a core\n", share);
        } else {
            std::printf("a relay that answers every watch at once: %.1f watches/s (goal <= 1), "
                        "%.2f %% of a core, against %.2f %% while held\n",
                        rate, share, held);
        }
        run.device->endInputAndWait();
    }
    return 0;
}
