#pragma once

#include "relay_limits.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>

namespace velmora::relay {

// How many connections one relay process takes, and from one client address.
struct ConnectionLimits {
    int maxConnections = 0; // 0: the open-file limit less what the process needs besides
    int maxPerAddress = 1024;
    int maxHandshakesPerAddress = 256; // connections from one address still in their handshake
};

struct RelayServerOptions {
    QSslConfiguration tls; // the server's certificate and key
    QString databaseFile;  // SQLite file; made when missing
    QByteArray storeKey;   // 32 bytes that seal the relay keys in the file (store_key_file.h)
    RelayLimits limits;
    ConnectionLimits connections;
    std::function<qint64()> clock; // ms since the epoch; empty means the system clock
    // ms on a clock that never steps back, for the deadlines of connections and held watches;
    // empty means std::chrono::steady_clock
    std::function<qint64()> steadyClock;
    // Where the one line of each refused request goes; empty means standard error.
    std::function<void(const QString& line)> log;
};

// The relay service in one process: HTTPS with Boost.Beast over Boost.Asio (epoll) on a thread
// of its own, which also runs the service and its SQLite store; long-polled watches are held
// there without blocking it. The cost of a request does not depend on the connections open.
class RelayServer : public QObject {
    Q_OBJECT
public:
    explicit RelayServer(RelayServerOptions options, QObject* parent = nullptr);
    ~RelayServer() override;

    // Opens the database and listens; port 0 picks a free one. False with `errorString()` set
    // when either fails.
    [[nodiscard]] bool listen(const QHostAddress& address, quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    int heldWatchCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace velmora::relay
