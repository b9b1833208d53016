#pragma once

#include "relay_limits.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>

namespace velmora::relay {

struct RelayServerOptions {
    QSslConfiguration tls; // the server's certificate and key
    QString databaseFile;  // SQLite file; made when missing
    QByteArray storeKey;   // 32 bytes that seal the relay keys in the file (store_key_file.h)
    RelayLimits limits;
    std::function<qint64()> clock; // ms since the epoch; empty means the system clock
};

// The relay service in one process: HTTPS on Qt HttpServer over a QSslServer, state in SQLite,
// long-polled watches held on the event loop without blocking it.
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
