#include "relay_server.h"

#include "http_reply.h"
#include "relay_service.h"
#include "relay_store.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>

#include <map>
#include <set>

namespace velmora::relay {
namespace {

// Headers of a request are small; anything beyond this plus the body limit is cut unread.
constexpr qsizetype kHeaderAllowance = 16 * 1024;
constexpr int kAcceptBacklog = 1024;
// Bytes a connection has sent since its last whole request.
constexpr char kPendingBytes[] = "velmoraPendingBytes";

// Qt HttpServer's parsing and connections, with every request handed to one function.
class HttpFront : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket&)>;
    explicit HttpFront(Handler handler) : _handler(std::move(handler)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        _handler(request, *socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    Handler _handler;
};

QByteArray textOf(const nlohmann::ordered_json& json) {
    return QByteArray::fromStdString(json.dump());
}

bool wantsClose(const QHttpServerRequest& request) {
    return request.value("Connection").compare("close", Qt::CaseInsensitive) == 0;
}

} // namespace

class RelayServer::Impl {
public:
    explicit Impl(RelayServerOptions options) : _options(std::move(options)) {
        if (!_options.clock)
            _options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
        _holdTimer.setSingleShot(true);
        QObject::connect(&_holdTimer, &QTimer::timeout, [this] { _answerExpired(); });
    }

    ~Impl() {
        // Connections close as the HTTP side goes; none of them may reach the holds meanwhile.
        for (auto& [id, held] : _held)
            QObject::disconnect(held.onGone);
        _http.reset();
    }

    bool listen(const QHostAddress& address, quint16 port) {
        _store = RelayStore::open(_options.databaseFile, _options.storeKey, _error);
        if (!_store)
            return false;
        _service = std::make_unique<RelayService>(
            *_store, _options.limits, _options.clock,
            [this](const QString& group, const QString& dev) { return _isWatching(group, dev); });
        _http =
            std::make_unique<HttpFront>([this](const QHttpServerRequest& request,
                                               QTcpSocket& socket) { _handle(request, socket); });
        auto* tcp = new QSslServer(_http.get());
        tcp->setSslConfiguration(_options.tls);
        // After a restart every device of every facility comes back at once.
        tcp->setListenBacklogSize(kAcceptBacklog);
        tcp->setMaxPendingConnections(kAcceptBacklog);
        QObject::connect(tcp, &QSslServer::startedEncryptionHandshake, tcp,
                         [this](QSslSocket* socket) { _guardSize(socket); });
        if (!tcp->listen(address, port)) {
            _error = tcp->errorString();
            return false;
        }
        _port = tcp->serverPort();
        _http->bind(tcp);
        return true;
    }

    quint16 port() const { return _port; }
    QString errorString() const { return _error; }
    int heldCount() const { return int(_held.size()); }

private:
    struct HeldWatch {
        QPointer<QTcpSocket> socket;
        QString group;
        QString dev;
        QDeadlineTimer deadline;
        bool close = false;
        QMetaObject::Connection onGone;
    };

    void _handle(const QHttpServerRequest& request, QTcpSocket& socket) {
        socket.setProperty(kPendingBytes, 0);
        const bool close = wantsClose(request);
        if (request.method() != QHttpServerRequest::Method::Post) {
            writeJsonReply(socket, 405, R"({"error":"only POST is served"})", close);
            return;
        }
        auto reply = _service->handle(request.url().path(), request.body(), socket.peerAddress());
        if (reply.hold) {
            if (int(_held.size()) >= _options.limits.maxHeldWatches) {
                writeJsonReply(socket, 503, R"({"error":"relay full: too many watches"})", close);
            } else {
                _hold(socket, reply.hold->group, reply.hold->dev, close);
            }
        } else {
            writeJsonReply(socket, reply.status, textOf(reply.body), close);
        }
        if (reply.changedGroup)
            _answerGroup(*reply.changedGroup);
    }

    void _hold(QTcpSocket& socket, const QString& group, const QString& dev, bool close) {
        const auto id = ++_lastHoldId;
        HeldWatch held{&socket, group, dev, QDeadlineTimer(_options.limits.watchHold), close, {}};
        held.onGone = QObject::connect(&socket, &QTcpSocket::disconnected, &socket,
                                       [this, id] { _drop(id); });
        _held.emplace(id, std::move(held));
        _heldByGroup[group].insert(id);
        if (!_holdTimer.isActive())
            _armTimer();
    }

    bool _isWatching(const QString& group, const QString& dev) const {
        const auto it = _heldByGroup.find(group);
        if (it == _heldByGroup.end())
            return false;
        for (const auto id : it->second) {
            if (_held.at(id).dev == dev)
                return true;
        }
        return false;
    }

    void _answerGroup(const QString& group) {
        const auto it = _heldByGroup.find(group);
        if (it == _heldByGroup.end())
            return;
        const auto answer = textOf(_service->watchAnswer(group));
        const auto ids = std::move(it->second);
        _heldByGroup.erase(it);
        for (const auto id : ids)
            _answer(id, answer);
    }

    void _answerExpired() {
        while (!_held.empty() && _held.begin()->second.deadline.hasExpired()) {
            const auto id = _held.begin()->first;
            const auto group = _held.begin()->second.group;
            auto& ids = _heldByGroup[group];
            ids.erase(id);
            if (ids.empty())
                _heldByGroup.erase(group);
            _answer(id, textOf(_service->watchAnswer(group)));
        }
        _armTimer();
    }

    void _armTimer() {
        if (_held.empty())
            return;
        _holdTimer.start(std::max<qint64>(0, _held.begin()->second.deadline.remainingTime()));
    }

    void _answer(quint64 id, const QByteArray& answer) {
        const auto it = _held.find(id);
        if (it == _held.end())
            return;
        auto held = std::move(it->second);
        _held.erase(it);
        QObject::disconnect(held.onGone);
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            writeJsonReply(*held.socket, 200, answer, held.close);
    }

    void _drop(quint64 id) {
        const auto it = _held.find(id);
        if (it == _held.end())
            return;
        auto group = _heldByGroup.find(it->second.group);
        if (group != _heldByGroup.end()) {
            group->second.erase(id);
            if (group->second.empty())
                _heldByGroup.erase(group);
        }
        _held.erase(it);
    }

    // A request larger than any the relay serves is cut before it is buffered whole.
    void _guardSize(QSslSocket* socket) {
        const qsizetype limit = _options.limits.maxRequestBytes + kHeaderAllowance;
        QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, limit] {
            const qint64 pending =
                socket->property(kPendingBytes).toLongLong() + socket->bytesAvailable();
            socket->setProperty(kPendingBytes, pending);
            if (pending > limit) {
                writeJsonReply(*socket, 413, R"({"error":"request too large"})", true);
                socket->flush();
                socket->abort();
            }
        });
    }

    RelayServerOptions _options;
    std::unique_ptr<RelayStore> _store;
    std::unique_ptr<RelayService> _service;
    std::unique_ptr<HttpFront> _http;
    quint16 _port = 0;
    QString _error;
    std::map<quint64, HeldWatch> _held; // in arrival order, which is also deadline order
    std::map<QString, std::set<quint64>> _heldByGroup;
    quint64 _lastHoldId = 0;
    QTimer _holdTimer;
};

RelayServer::RelayServer(RelayServerOptions options, QObject* parent)
    : QObject(parent), _impl(std::make_unique<Impl>(std::move(options))) {}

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
