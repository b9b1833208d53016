/*
 * Accepts TLS connections on one network thread, hands each request to the relay service, and
 * gives back its reply or keeps the connection as a held watch. The public class forwards to
 * `Impl`, which moves calls from outside onto that thread and waits for them, so the connection
 * tables, the holds and the store need no lock. A held watch is answered later: when a request
 * changes its facility, when the same device watches again, or when a periodic tick finds its time
 * up. Nothing is accepted before `listen()` has succeeded, and destruction tears everything down
 * on the network thread before joining it.
 */
#include "relay_server.h"

#include "held_watches.h"
#include "refusal_log.h"
#include "relay_connection.h"
#include "relay_service.h"
#include "relay_store.h"
#include "tls_context.h"

#include <QDateTime>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <set>
#include <thread>
#include <unordered_map>

namespace velmora::relay {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Tcp = asio::ip::tcp;

// Headers of a request are small; a body this far over the limit is cut unread.
constexpr std::size_t kBodyAllowance = 16 * 1024;
// File descriptors kept for the database, the log and the 503 answers past the bound.
constexpr rlim_t kReservedFds = 128;
constexpr int kMaxTurnedAway = 64; // connections at once that only get their 503
constexpr auto kTick = std::chrono::milliseconds(100);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

std::shared_ptr<const std::string> jsonBody(const char* json) {
    return std::make_shared<const std::string>(json);
}

// The listener may take IPv4 clients on an IPv6 socket, where they arrive as mapped addresses.
// Unmapping gives a client one address on either kind of socket, and keeps `siteOf` from zeroing
// the IPv4 part, which would put all mapped clients in one site.
QHostAddress addressOf(const asio::ip::address& address) {
    if (address.is_v4())
        return QHostAddress(address.to_v4().to_uint());
    const auto v6 = address.to_v6();
    if (v6.is_v4_mapped())
        return QHostAddress(asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_uint());
    const auto bytes = v6.to_bytes();
    return QHostAddress(bytes.data());
}

// An IPv6 client is one site's /64 network, which it may fill with addresses.
QHostAddress siteOf(const QHostAddress& client) {
    if (client.protocol() != QAbstractSocket::IPv6Protocol)
        return client;
    Q_IPV6ADDR bytes = client.toIPv6Address();
    // Bytes 8 to 15 are the half a client can fill itself; zeroing them gives all addresses of one
    // /64 the same key in `_byAddress`.
    std::fill(bytes.c + 8, bytes.c + 16, 0);
    return QHostAddress(bytes);
}

int connectionBound(const ConnectionLimits& limits) {
    if (limits.maxConnections > 0)
        return limits.maxConnections;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 65536;
    // Raising the limit to at least 256 first keeps the unsigned subtraction from wrapping: 1024
    // files give 896 connections, while a limit of 100 gives 256 - 128 = 128.
    return int(std::max<rlim_t>(files.rlim_cur, 2 * kReservedFds) - kReservedFds);
}

qint64 steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Once constructed, its members belong to the network thread, apart from what `port()`,
// `errorString()` and `heldCount()` read and what the destructor does last.
class RelayServer::Impl : public ConnectionOwner {
    // Runs `work` on the network thread and waits for its result.
    template <typename Work> auto _onIo(Work work) {
        // The caller blocks until the posted task has given its result, so `work` may capture the
        // caller's locals by reference. Calling this from the network thread itself would wait for
        // ever, as the task could not start.
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        asio::post(_io, [&task] { task(); });
        return result.get();
    }

public:
    explicit Impl(RelayServerOptions options)
        : _options(std::move(options)), _log([this](const QString& line) { _writeLog(line); }) {
        if (!_options.clock)
            _options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
        if (!_options.steadyClock)
            _options.steadyClock = steadyNowMs;
        // Started last, when the clocks are filled in; the work guard keeps `run()` going although
        // nothing is posted yet.
        _thread = std::thread([this] { _io.run(); });
    }

    ~Impl() override {
        _onIo([this] {
            boost::system::error_code ignored;
            _acceptor.close(ignored);
            _ticker.cancel();
            _acceptPause.cancel();
            // `closed()` erases from `_connections`, so the closing loop runs over a copy, which
            // also keeps each connection alive meanwhile.
            std::vector<std::shared_ptr<Connection>> open;
            for (const auto& [id, connection] : _connections)
                open.push_back(connection);
            for (const auto& connection : open)
                connection->close();
            // The store's database connection belongs to this thread.
            _service.reset();
            // The service goes first, because its destructor still writes accepted requests to the
            // store it refers to.
            _store.reset();
        });
        // Stopping makes `run()` return even with handlers pending; the thread must be joined
        // before the members it uses are destroyed.
        _work.reset();
        _io.stop();
        _thread.join();
    }

    bool listen(const QHostAddress& address, quint16 port) {
        return _onIo([&] { return _listen(address, port); });
    }
    quint16 port() const { return _port; }
    QString errorString() const { return _error; }
    int heldCount() const { return _heldCount.load(); }

    // ConnectionOwner, on the network thread:
    std::optional<HttpAnswer> serve(Connection& connection, const HttpRequest& request) override;
    void handshaken(Connection& connection) override { --_loadOf(connection).handshakes; }
    // `from` is the time the entry is filed under, while the connection already reports the new
    // one. A move from 5000 to 8000 for id 7 erases {5000, 7} and adds {8000, 7}; without the old
    // value the entry could not be found.
    void deadlineMoved(Connection& connection, std::optional<qint64> from) override {
        if (from)
            _deadlines.erase({*from, connection.id()});
        if (const auto to = connection.deadline())
            _deadlines.emplace(*to, connection.id());
    }
    void closed(Connection& connection) override;
    void refused(const Connection& connection, const QString& what) override {
        _log.note(connection.client(), what, nowMs());
    }
    qint64 nowMs() const override { return _options.steadyClock(); }

private:
    struct AddressLoad {
        int connections = 0;
        int handshakes = 0;
    };

    bool _listen(const QHostAddress& address, quint16 port);
    void _accept();
    void _admit(Tcp::socket socket);
    void _tick();
    void _answerGroup(const QString& group);
    // A store that cannot give the state answers every held watch 503, never a 200.
    HttpAnswer _watchAnswer(const QString& group) {
        const auto state = _service->watchAnswer(group);
        return {state.contains("error") ? 503 : 200,
                std::make_shared<const std::string>(state.dump())};
    }
    // The hold is dropped before the answer goes out, so it cannot be answered twice. The
    // connection is looked up by id because it may have closed since the ids were gathered.
    void _answerHold(quint64 id, const HttpAnswer& answer) {
        _holds.drop(id);
        if (const auto it = _connections.find(id); it != _connections.end())
            it->second->answerHold(answer);
    }
    AddressLoad& _loadOf(const Connection& connection) {
        return _byAddress[siteOf(connection.client())];
    }
    void _writeLog(const QString& line) {
        if (_options.log)
            _options.log(line);
        else
            std::fprintf(stderr, "velmora-relay: %s\n", qPrintable(line));
    }

    asio::io_context _io{1};
    asio::executor_work_guard<asio::io_context::executor_type> _work{_io.get_executor()};
    RelayServerOptions _options;
    std::unique_ptr<asio::ssl::context> _tls;
    Tcp::acceptor _acceptor{_io};
    asio::steady_timer _ticker{_io};
    asio::steady_timer _acceptPause{_io};
    std::unique_ptr<RelayStore> _store;
    std::unique_ptr<RelayService> _service;
    HeldWatches _holds;
    std::atomic<int> _heldCount{0};
    std::unordered_map<quint64, std::shared_ptr<Connection>> _connections;
    // Sorted by time, so the tick works from the front and stops at the first one not due; the id
    // keeps connections with equal times apart.
    std::set<std::pair<qint64, quint64>> _deadlines; // (due, connection)
    QHash<QHostAddress, AddressLoad> _byAddress;
    int _turnedAway = 0;
    int _maxConnections = 0;
    // Ids count up and are not reused, so a late lookup cannot hit a newer connection.
    quint64 _lastId = 0;
    RefusalLog _log;
    quint16 _port = 0;
    QString _error;
    std::thread _thread;
};

bool RelayServer::Impl::_listen(const QHostAddress& address, quint16 port) {
    _tls = makeTlsContext(_options.tls, _error);
    if (!_tls)
        return false;
    _store = RelayStore::open(_options.databaseFile, _options.storeKey, _error);
    if (!_store)
        return false;
    _service = std::make_unique<RelayService>(
        *_store, _options.limits, _options.clock,
        [this](const QString& group, const QString& dev) { return _holds.isWatching(group, dev); });
    boost::system::error_code error;
    const auto ip = asio::ip::make_address(address.toString().toStdString(), error);
    const Tcp::endpoint endpoint(ip, port);
    if (!error)
        _acceptor.open(endpoint.protocol(), error);
    if (!error)
        _acceptor.set_option(Tcp::acceptor::reuse_address(true), error);
    if (!error && ip.is_v6())
        _acceptor.set_option(asio::ip::v6_only(false), error);
    if (!error)
        _acceptor.bind(endpoint, error);
    // After a restart every device of every facility comes back at once.
    if (!error)
        _acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        _error = QString::fromStdString(error.message());
        return false;
    }
    _port = _acceptor.local_endpoint().port();
    _maxConnections = connectionBound(_options.connections);
    _accept();
    _tick();
    return true;
}

void RelayServer::Impl::_accept() {
    _acceptor.async_accept([this](const boost::system::error_code& error, Tcp::socket socket) {
        if (!_acceptor.is_open())
            return;
        if (error) { // out of descriptors or memory for a moment: never stop accepting
            // An immediate retry could fail the same way over and over and keep the thread from
            // its other work.
            _acceptPause.expires_after(kAcceptPause);
            _acceptPause.async_wait([this](const boost::system::error_code& cancelled) {
                if (!cancelled)
                    _accept();
            });
            return;
        }
        _admit(std::move(socket));
        _accept();
    });
}

// Ends in one of three ways: the socket is closed without an answer, the connection is opened just
// to get its 503, or it is served. The lookup creates an entry for an address not seen before,
// which `refuse` must take out again; `load` refers to nothing after that.
void RelayServer::Impl::_admit(Tcp::socket socket) {
    boost::system::error_code error;
    const auto remote = socket.remote_endpoint(error);
    if (error)
        return; // it left already
    const auto client = addressOf(remote.address());
    auto& load = _byAddress[siteOf(client)];
    const auto refuse = [&](const char* what) {
        _log.note(client, QString::fromLatin1(what), nowMs());
        socket.close(error);
        if (load.connections == 0)
            _byAddress.remove(siteOf(client));
    };
    if (load.handshakes >= _options.connections.maxHandshakesPerAddress)
        return refuse("closed: too many pending handshakes from this address");
    // Turned-away connections are in `_connections` too but do not use up the bound: with 900
    // open, 10 of them turned away, and a bound of 896, just 890 count and the relay is not full.
    const bool full = int(_connections.size()) - _turnedAway >= _maxConnections;
    const bool turnAway = full || load.connections >= _options.connections.maxPerAddress;
    if (turnAway) {
        if (_turnedAway >= kMaxTurnedAway)
            return refuse("closed: too many connections");
        ++_turnedAway;
    }
    // Counted before `start()`, since `handshaken()` and `closed()` subtract what is added here.
    ++load.connections;
    ++load.handshakes;
    const auto id = ++_lastId;
    auto connection = std::make_shared<Connection>(
        *this, id, Connection::Stream(std::move(socket), *_tls), client, turnAway,
        std::size_t(_options.limits.maxRequestBytes) + kBodyAllowance);
    _connections.emplace(id, connection);
    connection->start();
}

// An empty result means the watch is held, and its answer comes later through `_answerHold`.
std::optional<HttpAnswer> RelayServer::Impl::serve(Connection& connection,
                                                   const HttpRequest& request) {
    const auto refuse = [&](int status, const char* json) {
        _log.note(connection.client(),
                  QString::number(status) + QLatin1Char(' ') + QString::fromLatin1(json), nowMs());
        return HttpAnswer{status, jsonBody(json)};
    };
    if (connection.isTurnedAway())
        return refuse(503, R"({"error":"relay busy: too many connections"})");
    if (request.method() != http::verb::post)
        return refuse(405, R"({"error":"only POST is served"})");
    const auto target = request.target();
    const auto path = QString::fromUtf8(
        target.data(),
        qsizetype(target.find('?') == target.npos ? target.size() : target.find('?')));
    const auto& body = request.body();
    auto reply = _service->handle(path, QByteArrayView(body.data(), qsizetype(body.size())),
                                  connection.client());
    std::optional<HttpAnswer> answer;
    if (reply.hold) {
        const auto& [group, dev] = *reply.hold;
        // A device already watching replaces its own hold, so the limits below do not apply to it:
        // at a full relay it can still renew its watch.
        const bool again = _holds.isWatching(group, dev);
        if (!again && _holds.count() >= _options.limits.maxHeldWatches) {
            answer = refuse(503, R"({"error":"relay full: too many watches"})");
        } else if (!again && _holds.countOf(group) >= 2 * std::max(1, _store->deviceCount(group))) {
            // The facility bound is twice its devices, so 5 devices may have 10 holds, and none
            // registered still allows 2. It is needed because a watch is not required to name a
            // registered device.
            answer = refuse(503, R"({"error":"relay full: too many watches of this facility"})");
        } else {
            const auto older = _holds.hold(connection.id(), group, dev,
                                           nowMs() + _options.limits.watchHold.count());
            if (older) // a device watches once: its earlier watch is answered now
                _answerHold(*older, _watchAnswer(group));
        }
    } else {
        answer = HttpAnswer{reply.status, std::make_shared<const std::string>(reply.body.dump())};
        if (reply.status != 200)
            _log.note(connection.client(),
                      QString::number(reply.status) + QLatin1Char(' ') +
                          QString::fromStdString(reply.body.dump()),
                      nowMs());
    }
    if (reply.changedGroup)
        _answerGroup(*reply.changedGroup);
    _heldCount = _holds.count();
    return answer;
}

void RelayServer::Impl::closed(Connection& connection) {
    const auto site = siteOf(connection.client());
    auto& load = _byAddress[site];
    // A connection lost during its handshake has not been through `handshaken()`, so its count is
    // taken off here.
    if (!connection.isHandshaken())
        --load.handshakes;
    if (--load.connections == 0)
        _byAddress.remove(site);
    if (connection.isTurnedAway())
        --_turnedAway;
    if (const auto due = connection.deadline())
        _deadlines.erase({*due, connection.id()});
    if (_holds.drop(connection.id()))
        _heldCount = _holds.count();
    // Comes last, because the table may hold the last owner of `connection`, which must not be
    // used afterwards.
    _connections.erase(connection.id());
}

// Every held watch of the facility gets the same answer, made once. A store that hears of a change
// made by another instance wakes them by posting this onto the network thread.
void RelayServer::Impl::_answerGroup(const QString& group) {
    const auto held = _holds.of(group);
    if (held.empty())
        return;
    const auto body = _watchAnswer(group);
    for (const auto id : held)
        _answerHold(id, body);
}

void RelayServer::Impl::_tick() {
    const qint64 now = nowMs();
    // Starts from the front each time: `expire()` may move or remove entries through
    // `deadlineMoved()` and `closed()`, which would invalidate a kept iterator.
    while (!_deadlines.empty() && _deadlines.begin()->first <= now) {
        const auto [due, id] = *_deadlines.begin();
        const auto it = _connections.find(id);
        if (it == _connections.end()) {
            _deadlines.erase(_deadlines.begin());
            continue;
        }
        const auto connection = it->second;
        connection->expire();
        // Erased by its copied key, whether or not `expire()` has already removed it; an entry
        // left at the front would keep the loop running for ever.
        _deadlines.erase({due, id});
    }
    // Time is up without a change to report, so the answer is the current state, built once per
    // facility.
    for (const auto& [group, held] : _holds.due(now)) {
        const auto body = _watchAnswer(group);
        for (const auto id : held)
            _answerHold(id, body);
    }
    _heldCount = _holds.count();
    _ticker.expires_after(kTick);
    _ticker.async_wait([this](const boost::system::error_code& cancelled) {
        if (!cancelled)
            _tick();
    });
}

RelayServer::RelayServer(RelayServerOptions options, QObject* parent)
    : QObject(parent), _impl(std::make_unique<Impl>(std::move(options))) {}

// Defaulted here, where `Impl` is complete, as destroying the `unique_ptr` requires.
RelayServer::~RelayServer() = default;

bool RelayServer::listen(const QHostAddress& address, quint16 port) {
    return _impl->listen(address, port);
}

quint16 RelayServer::port() const {
    return _impl->port();
}

QString RelayServer::errorString() const {
    return _impl->errorString();
}

int RelayServer::heldWatchCount() const {
    return _impl->heldCount();
}

} // namespace velmora::relay
