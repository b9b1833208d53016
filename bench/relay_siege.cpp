// `velmora-relay` against what an outsider without any key can do, and against its own watch
// limit. First, under 2,000 stalled, 2,000 idle and 1,100 half-open connections from 20 loopback
// addresses (kept open: every one the relay drops is opened again), a device's signed post and
// the held watch it answers must take well under a second, and after the attackers leave 500
// new clients are all served at once. Then the round trip of one signed request with no other
// connection open and with 20,000 watches held (40 facilities of 500 devices, from 40 addresses;
// fewer where the hard open-file limit is lower), next to a bare Qt HTTPS server in the same run,
// with no connection open and with 5,000 idle ones. Loopback only; run it in a network namespace
// of its own, as root to raise the file limit.
#include "relay_bench_client.h"
#include "relay_watch_fleet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

using namespace velmora::bench;

namespace {

constexpr int kMostWatchFacilities = 40; // the relay's own watch limit
constexpr int kDevices = 500;
constexpr int kWatcherProcesses = 4;
constexpr int kRoundTrips = 2000;
const int kProbeFacility = 1000; // its two devices are the real ones

QHostAddress loopback(int octet) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(octet));
}

// The open-file limit this process and the relay get: `to` when allowed, else the hard limit.
rlim_t raiseFileLimit(rlim_t to) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_max = std::max(files.rlim_max, to);
    files.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    getrlimit(RLIMIT_NOFILE, &files);
    return files.rlim_cur;
}

// Prints "ready" once `isReady`, then answers each line of standard input with `report()`;
// ends at the end of input.
int serveReports(const std::function<bool()>& isReady, const std::function<QByteArray()>& report) {
    waitUntil(isReady, 120000);
    std::printf("ready %s\n", report().constData());
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            QCoreApplication::quit();
        std::printf("%s\n", report().constData());
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

// Keeps stalled (half a request line), idle (TLS, no request) and half-open (TCP, no TLS)
// connections open from `addresses` loopback addresses; every one that is closed is opened again.
class Attackers {
public:
    Attackers(quint16 port, QSslConfiguration trust, int firstOctet, int addresses)
        : _port(port), _trust(std::move(trust)), _firstOctet(firstOctet), _addresses(addresses) {}

    enum Kind { Stalled, Idle, HalfOpen };
    void open(Kind kind, int count) {
        for (int i = 0; i < count; ++i)
            _open(kind, _next++);
    }
    int up() const { return _up; }
    int reopened() const { return _reopened; }

private:
    void _open(Kind kind, int n) {
        auto* socket = new QSslSocket;
        socket->setSslConfiguration(_trust);
        socket->bind(loopback(_firstOctet + n % _addresses));
        auto counted = std::make_shared<bool>(false);
        const auto count = [this, counted] {
            if (!std::exchange(*counted, true))
                ++_up;
        };
        QObject::connect(socket, &QSslSocket::encrypted, socket, [socket, kind, count] {
            if (kind == Stalled)
                socket->write("POST /v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
            count();
        });
        if (kind == HalfOpen)
            QObject::connect(socket, &QSslSocket::connected, socket, count);
        QObject::connect(socket, &QSslSocket::disconnected, socket,
                         [this, socket, kind, n, counted] {
                             if (*counted)
                                 --_up;
                             ++_reopened;
                             socket->deleteLater();
                             _open(kind, n);
                         });
        if (kind == HalfOpen)
            socket->connectToHost(QHostAddress::LocalHost, _port);
        else
            socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), _port);
    }

    quint16 _port;
    QSslConfiguration _trust;
    int _firstOctet;
    int _addresses;
    int _next = 0;
    int _up = 0;
    int _reopened = 0;
};

int runAttackers(const QStringList& args) {
    Attackers attackers(quint16(args[2].toUInt()), trustOf(args[3]), args[7].toInt(),
                        args[8].toInt());
    const int total = args[4].toInt() + args[5].toInt() + args[6].toInt();
    attackers.open(Attackers::HalfOpen, args[6].toInt());
    attackers.open(Attackers::Idle, args[5].toInt());
    attackers.open(Attackers::Stalled, args[4].toInt());
    return serveReports([&] { return attackers.up() >= total; },
                        [&] {
                            return QByteArray::number(attackers.up()) + ' ' +
                                   QByteArray::number(attackers.reopened());
                        });
}

std::unique_ptr<QProcess> child(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startChild(*process, QCoreApplication::applicationFilePath(), arguments);
    return process;
}

// Median round trip in µs of `count` requests one after another on one kept-alive link.
double medianRoundTrip(quint16 port, const QSslConfiguration& trust, const QByteArray& path,
                       const std::function<QByteArray()>& next, int count = kRoundTrips) {
    std::vector<double> us;
    QElapsedTimer clock;
    std::unique_ptr<Link> link;
    link = std::make_unique<Link>(port, trust, [&](int status, const QByteArray& body) {
        if (status != 200) {
            std::fprintf(stderr, "relay_siege: answer %d during the round trips: %s\n", status,
                         body.constData());
            return;
        }
        us.push_back(double(clock.nsecsElapsed()) / 1000.0);
        if (int(us.size()) < count) {
            clock.start();
            link->post(path, next());
        }
    });
    waitUntil([&] { return link->socket().isEncrypted(); }, 10000);
    clock.start();
    link->post(path, next());
    waitUntil([&] { return int(us.size()) >= count; }, 60000);
    if (us.empty())
        return 0;
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

// Registers every device, over 16 links at once.
int registerAll(quint16 port, const QSslConfiguration& trust, std::deque<QByteArray> bodies) {
    const auto total = int(bodies.size());
    int done = 0, refused = 0;
    std::vector<std::unique_ptr<Link>> links;
    for (int i = 0; i < 16 && !bodies.empty(); ++i) {
        links.push_back(std::make_unique<Link>(port, trust, [&, i](int status, const QByteArray&) {
            ++done;
            refused += status != 200;
            if (!bodies.empty()) {
                links[i]->post("/v1/register", bodies.front());
                bodies.pop_front();
            }
        }));
        links.back()->post("/v1/register", bodies.front());
        bodies.pop_front();
    }
    waitUntil([&] { return done == total; }, 300000);
    return refused;
}

// The probe device's held watch and the post that answers it, both timed from the post.
struct Delivery {
    double postMs = -1;
    double watchMs = -1;
};
Delivery deliverOnce(quint16 port, const QSslConfiguration& trust, int round) {
    const auto facility = facilityOf(kProbeFacility);
    Delivery delivery;
    qint64 version = -1;
    QElapsedTimer clock;
    Link watcher(
        port, trust,
        [&](int status, const QByteArray& body) {
            if (status != 200)
                return;
            if (version < 0) { // the first answer tells the version; the next watch is held
                version = nlohmann::json::parse(body.toStdString(), nullptr, false).value("v", 0);
                return;
            }
            delivery.watchMs = double(clock.nsecsElapsed()) / 1e6;
        },
        loopback(2));
    watcher.post("/v1/watch",
                 sealed(facility, {{"dev", devOf(kProbeFacility, 0)}, {"v", -1}}, false));
    waitUntil([&] { return version >= 0; }, 10000);
    watcher.post("/v1/watch",
                 sealed(facility, {{"dev", devOf(kProbeFacility, 0)}, {"v", version}}, false));
    waitUntil([] { return false; }, 300); // the watch reaches the relay and is held
    Link poster(
        port, trust,
        [&](int status, const QByteArray&) {
            if (status == 200)
                delivery.postMs = double(clock.nsecsElapsed()) / 1e6;
        },
        loopback(3));
    waitUntil([&] { return poster.socket().isEncrypted(); }, 10000);
    clock.start();
    poster.post("/v1/event", sealed(facility,
                                    {{"t", round % 2 ? "clear" : "alarm"},
                                     {"a", "siege-" + std::to_string(round / 2)},
                                     {"dev", devOf(kProbeFacility, 1)},
                                     {"pkt", "c2VhbGVkIGVudmVsb3Bl"}},
                                    false));
    waitUntil([&] { return delivery.postMs >= 0 && delivery.watchMs >= 0; }, 10000);
    return delivery;
}

// 500 new clients from 5 addresses, each with one signed request, all at once: ms to the last.
double servedAtOnce(quint16 port, const QSslConfiguration& trust) {
    const auto facility = facilityOf(kProbeFacility);
    int answered = 0;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Link>> clients;
    for (int i = 0; i < 500; ++i) {
        clients.push_back(std::make_unique<Link>(
            port, trust, [&](int status, const QByteArray&) { answered += status == 200; },
            loopback(50 + i % 5)));
        clients.back()->post("/v1/state", sealed(facility, nlohmann::json::object(), false));
    }
    waitUntil([&] { return answered == 500; }, 30000);
    return answered == 500 ? double(clock.elapsed()) : -1;
}

} // namespace

int main(int argc, char** argv) {
    const rlim_t files = raiseFileLimit(200000);
    QCoreApplication app(argc, argv);
    const auto args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--echo"))
        return runEcho(args[2], args[3]);
    if (args.size() == 9 && args[1] == QLatin1String("--attack"))
        return runAttackers(args);
    if (args.size() == 7 && args[1] == QLatin1String("--watch"))
        return runWatchFleet(quint16(args[2].toUInt()), args[3].toInt(), args[4].toInt(), kDevices,
                             args[5].toInt(), args[6].toInt());

    // Each held watch is a descriptor of the relay, which keeps 128 for itself.
    const int watchFacilities = std::clamp(int((files - 1000) / kDevices), 1, kMostWatchFacilities);
    QTemporaryDir dir;
    const auto tls = writeTlsFiles(dir.path());
    const auto trust = trustOf(tls.tls.caFile);
    QProcess relay;
    relay.setProcessChannelMode(QProcess::SeparateChannels);
    const quint16 port =
        startServer(relay, QStringLiteral(RELAY_PATH),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
                     tls.certFile, QStringLiteral("--key"), tls.keyFile, QStringLiteral("--db"),
                     dir.filePath(QStringLiteral("r.sqlite")), QStringLiteral("--key-file"),
                     dir.filePath(QStringLiteral("store.key"))});
    if (port == 0) {
        std::fprintf(stderr, "relay_siege: velmora-relay did not start\n");
        return 1;
    }
    // Its refusals go to standard error, where nobody reads them here.
    QObject::connect(&relay, &QProcess::readyReadStandardError,
                     [&relay] { relay.readAllStandardError(); });

    QElapsedTimer phase;
    phase.start();
    std::deque<QByteArray> bodies{registration(kProbeFacility, 0), registration(kProbeFacility, 1)};
    for (int f = 0; f < watchFacilities; ++f) {
        for (int d = 0; d < kDevices; ++d)
            bodies.push_back(registration(f, d));
    }
    const int refused = registerAll(port, trust, bodies);
    std::printf("registrations: %zu in %lld ms (%d refused)\n", bodies.size(), phase.restart(),
                refused);
    std::fflush(stdout);

    const auto probe = facilityOf(kProbeFacility);
    const auto stateRequest = [&] { return sealed(probe, nlohmann::json::object(), false); };
    const double idleRelay = medianRoundTrip(port, trust, "/v1/state", stateRequest);
    const double beforeMs = servedAtOnce(port, trust);

    // The siege.
    auto attack = child({QStringLiteral("--attack"), QString::number(port), tls.tls.caFile,
                         QStringLiteral("2000"), QStringLiteral("2000"), QStringLiteral("1100"),
                         QStringLiteral("100"), QStringLiteral("20")});
    const auto up = lineFrom(*attack, 120000);
    std::printf("attackers: %s connections open after %lld ms\n", up.mid(6).constData(),
                phase.restart());
    double worstPost = 0, worstWatch = 0;
    int delivered = 0;
    for (int round = 0; round < 6; ++round) {
        const auto d = deliverOnce(port, trust, round);
        if (d.postMs >= 0 && d.watchMs >= 0)
            ++delivered;
        worstPost = std::max(worstPost, d.postMs);
        worstWatch = std::max(worstWatch, d.watchMs);
    }
    attack->write("count\n");
    const auto during = lineFrom(*attack, 10000);
    attack->closeWriteChannel();
    attack->waitForFinished(10000);
    const double afterMs = servedAtOnce(port, trust);
    std::printf("under 2000 stalled, 2000 idle and 1100 half-open connections from 20 addresses "
                "(open, reopened: %s): %d of 6 deliveries, slowest post %.1f ms, slowest held "
                "watch answered %.1f ms after the post\n",
                during.constData(), delivered, worstPost, worstWatch);
    std::printf("after the attackers left: 500 new clients served in %.0f ms (before the attack: "
                "%.0f ms)\n",
                afterMs, beforeMs);
    std::fflush(stdout);

    // 20,000 watches held.
    phase.restart();
    std::vector<std::unique_ptr<QProcess>> watchers;
    const int share = (watchFacilities + kWatcherProcesses - 1) / kWatcherProcesses;
    for (int i = 0; i * share < watchFacilities; ++i)
        watchers.push_back(
            child({QStringLiteral("--watch"), QString::number(port), QString::number(i * share),
                   QString::number(std::min(share, watchFacilities - i * share)),
                   QString::number(10 + 10 * i), QStringLiteral("10")}));
    int held = 0;
    for (auto& watcher : watchers)
        held += lineFrom(*watcher, 300000).mid(6).toInt();
    std::printf("watches: %d held after %lld ms\n", held, phase.restart());
    std::fflush(stdout);
    waitUntil([] { return false; }, 1000); // the last ones come back and are held
    const double heldRelay = medianRoundTrip(port, trust, "/v1/state", stateRequest);
    for (auto& watcher : watchers) {
        watcher->closeWriteChannel();
        watcher->waitForFinished(10000);
    }

    QProcess echo;
    const quint16 echoPort = startServer(echo, QCoreApplication::applicationFilePath(),
                                         {QStringLiteral("--echo"), tls.certFile, tls.keyFile});
    const auto echoRequest = [] { return QByteArrayLiteral("{}"); };
    const double idleEcho = medianRoundTrip(echoPort, trust, "/", echoRequest);
    auto idlers = child({QStringLiteral("--attack"), QString::number(echoPort), tls.tls.caFile,
                         QStringLiteral("0"), QStringLiteral("5000"), QStringLiteral("0"),
                         QStringLiteral("100"), QStringLiteral("20")});
    lineFrom(*idlers, 120000);
    const double busyEcho = medianRoundTrip(echoPort, trust, "/", echoRequest, 500);
    idlers->closeWriteChannel();
    idlers->waitForFinished(10000);

    std::printf("relay, one signed request (median of %d): %.1f us with no other connection, "
                "%.1f us with %d watches held; held / none = %.2f\n",
                kRoundTrips, idleRelay, heldRelay, held, idleRelay > 0 ? heldRelay / idleRelay : 0);
    std::printf("bare Qt HTTPS server, one request: %.1f us with no other connection, %.1f us "
                "with 5000 idle ones; idle / none = %.2f\n",
                idleEcho, busyEcho, idleEcho > 0 ? busyEcho / idleEcho : 0);
    std::printf("relay with no other connection / bare server = %.2f\n",
                idleEcho > 0 ? idleRelay / idleEcho : 0);
    relay.kill();
    echo.kill();
    relay.waitForFinished();
    echo.waitForFinished();
    return 0;
}
