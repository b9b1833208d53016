// Raise to delivery through the relay: one link posts an alarm event, another link's held watch
// brings it back; next to one plain HTTPS round trip to the same server in the same run. Then
// the idle watch loop's cost over a minute: requests and CPU time. All on 127.0.0.1; run it in
// a network namespace of its own.
#include "core/https_trust.h"
#include "mesh/msg.h"
#include "relay/relay_link.h"
#include "relay/relay_post.h"
#include "relay/relay_seal.h"
#include "relay_server.h"
#include "settings/settings.h"
#include "test_tls.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kCode = QStringLiteral("35ERFYBEPQC91TVJQK92");
constexpr int kAlarms = 20;

void spin(
    QDeadlineTimer until, const std::function<bool()>& done = [] { return false; }) {
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Stats {
    double median, p99;
};
Stats statsOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    };
    return {at(0.5), at(0.99)};
}

std::unique_ptr<Settings> deviceSettings(const QString& folder, const QString& name) {
    auto settings = QCoro::waitFor(Settings::load(folder, QStringLiteral("en_US")));
    (void)QCoro::waitFor(settings->update({.name = name, .location = name, .code = kCode}));
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QTemporaryDir dir;
    const test::TestTls tls = test::makeTestTls(dir.path());
    relay::RelayServerOptions options;
    options.tls = test::serverConfiguration(tls);
    options.databaseFile = dir.filePath(QStringLiteral("relay.sqlite"));
    options.storeKey = QByteArray(32, '\x42');
    auto server = std::make_unique<relay::RelayServer>(options); // the release hold of 25 s
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "relay: %s\n", qPrintable(server->errorString()));
        return 1;
    }
    int requests = 0;
    const RelayPost direct =
        relayPostTo(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server->port())),
                    httpsConfigurationWith(tls.caFile));
    const RelayPost counted = [&requests, direct](QString path, nlohmann::ordered_json body) {
        ++requests;
        return direct(std::move(path), std::move(body));
    };

    SystemClock clock;
    QTemporaryDir dirA, dirB;
    auto settingsA = deviceSettings(dirA.path(), QStringLiteral("A"));
    auto settingsB = deviceSettings(dirB.path(), QStringLiteral("B"));
    RelayLink a(*settingsA, clock, direct);
    RelayLink b(*settingsB, clock, counted);
    QCoro::waitFor(a.signUpDesktop());
    QCoro::waitFor(b.signUpDesktop());

    // Baseline: one round trip of a state request.
    std::vector<double> roundTrips;
    const QByteArray key = relayKeyOf(kCode);
    for (int i = 0; i < kAlarms; ++i) {
        QElapsedTimer t;
        t.start();
        (void)QCoro::waitFor(
            direct(QStringLiteral("/v1/state"),
                   sealForRelay(key, nlohmann::ordered_json::object(), clock.now())));
        roundTrips.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    QString awaited;
    QElapsedTimer sinceRaise;
    std::vector<double> latencies;
    QObject::connect(&b, &MeshRelayLink::incoming, [&](const Incoming& in) {
        if (in.msg.type == MsgType::alarm && in.msg.alarmId == awaited) {
            latencies.push_back(double(sinceRaise.nsecsElapsed()) / 1e6);
            awaited.clear();
        }
    });
    b.startWatch();
    spin(QDeadlineTimer(1s));
    for (int i = 0; i < kAlarms; ++i) {
        Msg alarm;
        alarm.type = MsgType::alarm;
        alarm.groupId = settingsA->facilityKey()->groupId();
        alarm.senderId = settingsA->deviceId();
        alarm.alarmId = alarm.senderId + QStringLiteral("-%1").arg(i);
        awaited = *alarm.alarmId;
        sinceRaise.start();
        a.forward(alarm);
        spin(QDeadlineTimer(10s), [&] { return awaited.isEmpty(); });
        spin(QDeadlineTimer(200ms)); // the watch is held again before the next alarm
    }
    if (latencies.size() != std::size_t(kAlarms)) {
        std::fprintf(stderr, "only %zu of %d alarms arrived\n", latencies.size(), kAlarms);
        return 1;
    }
    const Stats relayed = statsOf(latencies);
    const Stats direct1 = statsOf(roundTrips);
    std::printf("relay delivery (post + held watch answer): median %.2f ms, p99 %.2f ms\n",
                relayed.median, relayed.p99);
    std::printf("one HTTPS round trip:                      median %.2f ms, p99 %.2f ms\n",
                direct1.median, direct1.p99);
    std::printf("ratio (median): %.2f\n", relayed.median / direct1.median);

    // The idle loop: nothing changes, the relay holds each watch 25 s.
    requests = 0;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop idleLoop;
    QTimer::singleShot(60s, &idleLoop, &QEventLoop::quit);
    idleLoop.exec();
    const double seconds = double(idle.elapsed()) / 1000.0;
    std::printf("idle watch loop: %.1f requests/min, CPU %.3f%% of one core (relay in the same "
                "process)\n",
                requests * 60.0 / seconds, 100.0 * (cpuSeconds() - cpuBefore) / seconds);
    // The held watch fails with the server gone and its loop pauses, so nothing is left open.
    server.reset();
    spin(QDeadlineTimer(500ms));
    return 0;
}
