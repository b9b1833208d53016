// Requests per second that `velmora-relay` holds while 200 facilities keep every device's watch
// open on it (5 devices each, or the number given as the only argument): event posters change
// facility state back to back, and every change answers the facility's 50 held watches, which poll
// again at once. The watches live in a few child processes (this program with --watch), so the
// clients are not the bottleneck. The baseline is a bare HTTPS keep-alive server (this program with
// --echo) answering the same posters in the same run.
#include "relay_bench_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

using namespace velmora::bench;

namespace {

// Watcher children get this value as their last argument, because facility and device numbers are
// worked out from it and have to agree with the parent's.
int devicesPerFacility = 5; // set once from the command line
constexpr int kFacilities = 200;
// Also the number of connections used for registering. It has to stay at or below the number of
// registrations, since the first round takes one per connection without checking for an empty
// queue.
constexpr int kPosters = 16;
constexpr int kMeasureMs = 8000;
// Should divide kFacilities evenly: 200 / 4 gives 50 facilities per child, and a remainder would
// leave facilities without watches.
constexpr int kWatcherProcesses = 4;

// The watches of some facilities: every device keeps one open and polls again after each
// answer. Prints "ready" once every watch has had its first answer, then, for each line read
// on standard input, the number of answers since the line before.
int runWatchers(quint16 port, const QString& caFile, int firstFacility, int facilityCount) {
    const auto trust = trustOf(caFile);
    const int count = facilityCount * devicesPerFacility;
    std::vector<std::unique_ptr<Link>> watchers;
    std::vector<qint64> versions(count, 0);
    long long answers = 0;
    int first = 0;
    auto watchBody = [&](int w) {
        const int f = firstFacility + w / devicesPerFacility;
        return sealed(facilityOf(f),
                      {{"dev", devOf(f, w % devicesPerFacility)}, {"v", versions[w]}}, false);
    };
    for (int w = 0; w < count; ++w) {
        watchers.push_back(std::make_unique<Link>(
            port, trust,
            [&, w](int status, const QByteArray& body) {
                ++answers;
                if (versions[w] == 0)
                    ++first;
                const auto json = nlohmann::json::parse(body.toStdString(), nullptr, false);
                versions[w] = status == 200 && json.is_object() ? json.value("v", qint64(1)) : 1;
                watchers[w]->post("/v1/watch", watchBody(w));
            },
            // a few addresses per process, as the relay bounds the handshakes of each
            QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + firstFacility / 10 + w % 4))));
        watchers.back()->post("/v1/watch", watchBody(w));
        if (w % 100 == 99) // let one batch's handshakes finish before the next
            waitUntil([&] { return first > w - 50; }, 10000);
    }
    waitUntil([&] { return first == count; }, 60000);
    std::printf("ready %d\n", first);
    std::fflush(stdout);
    long long mark = answers;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            QCoreApplication::quit();
        std::printf("%lld\n", answers - mark);
        mark = answers;
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

// Posters sending back to back for the measured time; returns answers per second.
double postBackToBack(quint16 port, const QSslConfiguration& trust,
                      const std::function<QByteArray(int poster, int n)>& next,
                      const QByteArray& path, long long& answers, long long& failures) {
    // Each poster has one request in flight and sends the next from its answer callback, so the
    // load is kPosters requests at a time. Refused requests count as answers too. The rate is
    // taken from answers, so the caller must pass it in as 0.
    std::vector<std::unique_ptr<Link>> posters;
    std::vector<int> sent(kPosters, 0);
    bool measuring = true;
    for (int i = 0; i < kPosters; ++i) {
        posters.push_back(
            std::make_unique<Link>(port, trust, [&, i](int status, const QByteArray&) {
                ++answers;
                failures += status != 200;
                if (measuring)
                    posters[i]->post(path, next(i, ++sent[i]));
            }));
        posters.back()->post(path, next(i, 0));
    }
    // The connections are only opened once the event loop runs, so their TLS handshakes fall
    // inside the measured time.
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= kMeasureMs; }, kMeasureMs + 1000);
    measuring = false;
    // Divides by the time that really passed, which can run a little past kMeasureMs: 16000
    // answers in 8010 ms give about 1998 per second.
    return double(answers) * 1000.0 / double(clock.elapsed());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--echo"))
        return runEcho(args[2], args[3]);
    if (args.size() == 7 && args[1] == QLatin1String("--watch")) {
        devicesPerFacility = args[6].toInt();
        return runWatchers(quint16(args[2].toUInt()), args[3], args[4].toInt(), args[5].toInt());
    }
    if (args.size() == 2)
        devicesPerFacility = std::max(1, args[1].toInt());

    QTemporaryDir dir;
    const auto tls = velmora::test::makeTestTls(dir.path());
    const auto certFile = dir.filePath(QStringLiteral("chain.pem"));
    const auto keyFile = dir.filePath(QStringLiteral("key.pem"));
    QFile cert(certFile), key(keyFile);
    if (!cert.open(QIODevice::WriteOnly) || !key.open(QIODevice::WriteOnly))
        return 1;
    cert.write(tls.leaf.toPem() + tls.ca.toPem());
    key.write(tls.leafKey.toPem());
    cert.close();
    key.close();
    const auto trust = trustOf(tls.caFile);

    QProcess relay;
    const quint16 port =
        startServer(relay, QStringLiteral(RELAY_PATH),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
                     certFile, QStringLiteral("--key"), keyFile, QStringLiteral("--db"),
                     dir.filePath(QStringLiteral("relay.sqlite")), QStringLiteral("--key-file"),
                     dir.filePath(QStringLiteral("relay-store.key"))});
    if (port == 0) {
        std::fprintf(stderr, "relay_load: velmora-relay did not start\n");
        return 1;
    }

    // Every device registers, over a few connections.
    QElapsedTimer phase;
    phase.start();
    std::deque<QByteArray> registrations;
    for (int f = 0; f < kFacilities; ++f) {
        for (int d = 0; d < devicesPerFacility; ++d) {
            registrations.push_back(sealed(facilityOf(f),
                                           {{"dev", devOf(f, d)},
                                            {"plat", "desktop"},
                                            {"name", "Desk " + std::to_string(d)},
                                            {"loc", "Room"},
                                            {"lang", "en"}},
                                           true));
        }
    }
    int registered = 0, refused = 0;
    {
        std::vector<std::unique_ptr<Link>> links;
        for (int i = 0; i < kPosters; ++i) {
            links.push_back(
                std::make_unique<Link>(port, trust, [&, i](int status, const QByteArray&) {
                    ++registered;
                    refused += status != 200;
                    if (!registrations.empty()) {
                        links[i]->post("/v1/register", registrations.front());
                        registrations.pop_front();
                    }
                }));
            links.back()->post("/v1/register", registrations.front());
            registrations.pop_front();
        }
        waitUntil([&] { return registered == kFacilities * devicesPerFacility; }, 120000);
    }
    std::printf("registrations: %d in %lld ms (%d refused)\n", registered, phase.restart(),
                refused);
    std::fflush(stdout);

    std::vector<std::unique_ptr<QProcess>> watchers;
    const int share = kFacilities / kWatcherProcesses;
    for (int i = 0; i < kWatcherProcesses; ++i) {
        watchers.push_back(std::make_unique<QProcess>());
        watchers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startChild(*watchers.back(), QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--watch"), QString::number(port), tls.caFile,
                    QString::number(i * share), QString::number(share),
                    QString::number(devicesPerFacility)});
    }
    int held = 0;
    for (auto& watcher : watchers)
        held += lineFrom(*watcher, 120000).mid(6).toInt();
    std::printf("watches: %d held after %lld ms\n", held, phase.restart());
    std::fflush(stdout);
    for (auto& watcher : watchers) { // start counting answers from here
        watcher->write("start\n");
        lineFrom(*watcher, 10000);
    }

    long long events = 0, eventFailures = 0;
    const double eventRate = postBackToBack(
        port, trust,
        [&](int poster, int n) {
            const int f = (poster * 7919 + n) % kFacilities;
            const auto alarm = "bench-" + std::to_string(poster) + "-" + std::to_string(n / 2);
            return sealed(facilityOf(f),
                          {{"t", n % 2 == 0 ? "alarm" : "clear"},
                           {"a", alarm},
                           {"dev", devOf(f, 0)},
                           {"pkt", "c2VhbGVkIGVudmVsb3Bl"}},
                          false);
        },
        "/v1/event", events, eventFailures);
    long long watchAnswers = 0;
    for (auto& watcher : watchers) {
        watcher->write("count\n");
        watchAnswers += lineFrom(*watcher, 10000).toLongLong();
    }
    const double watchRate = double(watchAnswers) * 1000.0 / kMeasureMs;
    const double relayRate = eventRate + watchRate;
    for (auto& watcher : watchers)
        watcher->kill();

    QProcess echo;
    const quint16 echoPort = startServer(echo, QCoreApplication::applicationFilePath(),
                                         {QStringLiteral("--echo"), certFile, keyFile});
    long long bare = 0, bareFailures = 0;
    const double bareRate = postBackToBack(
        echoPort, trust, [&](int, int) { return QByteArrayLiteral("{}"); }, "/", bare,
        bareFailures);

    std::printf("relay, %d facilities x %d watching devices: %.0f events/s + %.0f watch "
                "answers/s = %.0f requests/s (%lld events refused)\n",
                kFacilities, devicesPerFacility, eventRate, watchRate, relayRate, eventFailures);
    std::printf("bare HTTPS keep-alive server, same posters: %.0f requests/s\n", bareRate);
    std::printf("relay / bare = %.2f\n", bareRate > 0 ? relayRate / bareRate : 0.0);
    relay.kill();
    echo.kill();
    for (auto& watcher : watchers)
        watcher->waitForFinished();
    relay.waitForFinished();
    echo.waitForFinished();
    return 0;
}
