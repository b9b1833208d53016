// What the relay benchmarks share: a keep-alive HTTPS link from a chosen loopback address,
// signed wrappers of facilities every process derives alike, and the relay started as a program.
#pragma once

#include "security/sha256.h"
#include "test_tls.h"

#include <velmora/build_config.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <nlohmann/json.hpp>

#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <utility>

namespace velmora::bench {

using Answer = std::function<void(int status, const QByteArray& body)>;

// One keep-alive HTTPS connection: one request at a time, whole answers read back.
class Link {
public:
    Link(quint16 port, const QSslConfiguration& trust, Answer onAnswer,
         const QHostAddress& from = QHostAddress::LocalHost)
        : _onAnswer(std::move(onAnswer)) {
        _socket.setSslConfiguration(trust);
        _socket.bind(from);
        QObject::connect(&_socket, &QSslSocket::readyRead, [this] { _read(); });
        QObject::connect(&_socket, &QSslSocket::encrypted, [this] {
            _ready = true;
            if (!_queued.isEmpty())
                _socket.write(std::exchange(_queued, {}));
        });
        _socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }
    void post(const QByteArray& path, const QByteArray& body) {
        const QByteArray request = "POST " + path +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                   "application/json\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        if (_ready)
            _socket.write(request);
        else
            _queued += request;
    }
    QSslSocket& socket() { return _socket; }

private:
    void _read() {
        _buffer += _socket.readAll();
        for (;;) {
            const auto end = _buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const auto head = _buffer.left(end).toLower();
            const auto at = head.indexOf("content-length:");
            const auto length =
                at < 0 ? 0 : head.mid(at + 15).split('\r').first().trimmed().toInt();
            if (_buffer.size() < end + 4 + length)
                return;
            const int status = head.mid(9, 3).toInt();
            const auto body = _buffer.mid(end + 4, length);
            _buffer.remove(0, end + 4 + length);
            _onAnswer(status, body);
        }
    }

    QSslSocket _socket;
    QByteArray _buffer;
    QByteArray _queued;
    bool _ready = false;
    Answer _onAnswer;
};

struct Facility {
    QByteArray key;
    QByteArray group;
};

// Every process derives the same facility keys from their numbers.
inline Facility facilityOf(int f) {
    const auto key = sha256(QByteArray("relay_load facility ") + QByteArray::number(f));
    return {key, hexOf(sha256(key)).toLatin1()};
}

inline std::string devOf(int f, int d) {
    return "f" + std::to_string(f) + "-d" + std::to_string(d);
}

inline QByteArray sealed(const Facility& facility, const nlohmann::json& body, bool withKey) {
    const qint64 ts = QDateTime::currentMSecsSinceEpoch();
    const auto b = QByteArray::fromStdString(body.dump()).toBase64();
    QByteArray message(build::kRelayMacLabel.data(), qsizetype(build::kRelayMacLabel.size()));
    message += facility.group + '|' + QByteArray::number(ts) + '|' + b;
    nlohmann::ordered_json wrapper{{"g", facility.group.toStdString()},
                                   {"ts", ts},
                                   {"b", b.toStdString()},
                                   {"m", hexOf(hmacSha256(facility.key, message)).toStdString()}};
    if (withKey)
        wrapper["k"] = facility.key.toBase64().toStdString();
    return QByteArray::fromStdString(wrapper.dump());
}

inline QByteArray registration(int f, int d) {
    return sealed(facilityOf(f),
                  {{"dev", devOf(f, d)},
                   {"plat", "desktop"},
                   {"name", "Desk " + std::to_string(d)},
                   {"loc", "Room"},
                   {"lang", "en"}},
                  true);
}

inline void waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

inline QSslConfiguration trustOf(const QString& caFile) {
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(caFile));
    return trust;
}

// Reads one line a child process writes on standard output.
inline QByteArray lineFrom(QProcess& process, int timeoutMs) {
    waitUntil([&] { return process.canReadLine(); }, timeoutMs);
    return process.readLine().trimmed();
}

// A child that ends with this process, however this one ends.
inline void startChild(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
}

// Starts a server program and reads the port it announces on standard error.
inline quint16 startServer(QProcess& process, const QString& program,
                           const QStringList& arguments) {
    startChild(process, program, arguments);
    QByteArray said;
    waitUntil(
        [&] {
            said += process.readAllStandardError();
            return said.contains('\n');
        },
        10000);
    const auto at = said.lastIndexOf(':');
    return at < 0 ? 0 : quint16(said.mid(at + 1).trimmed().toUInt());
}

// The test authority's server chain and key as the relay reads them from files.
struct TlsFiles {
    test::TestTls tls;
    QString certFile;
    QString keyFile;
};

inline TlsFiles writeTlsFiles(const QString& folder) {
    TlsFiles files{test::makeTestTls(folder), folder + QStringLiteral("/chain.pem"),
                   folder + QStringLiteral("/key.pem")};
    QFile cert(files.certFile), key(files.keyFile);
    if (cert.open(QIODevice::WriteOnly) && key.open(QIODevice::WriteOnly)) {
        cert.write(files.tls.leaf.toPem() + files.tls.ca.toPem());
        key.write(files.tls.leafKey.toPem());
    }
    return files;
}

// The bare baseline: every request answered at once with a fixed tiny body.
inline int runEcho(const QString& certFile, const QString& keyFile) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(certFile));
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return 1;
    tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    QSslServer server;
    server.setSslConfiguration(tls);
    server.setMaxPendingConnections(100000);
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&server] {
        while (auto* socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                *buffer += socket->readAll();
                for (;;) {
                    const auto end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const auto head = buffer->left(end).toLower();
                    const auto at = head.indexOf("content-length:");
                    const auto length =
                        at < 0 ? 0 : head.mid(at + 15).split('\r').first().trimmed().toInt();
                    if (buffer->size() < end + 4 + length)
                        return;
                    buffer->remove(0, end + 4 + length);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 2\r\n\r\n{}");
                }
            });
        }
    });
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    std::fprintf(stderr, "echo: listening on https://127.0.0.1:%u\n",
                 unsigned(server.serverPort()));
    return QCoreApplication::exec();
}

} // namespace velmora::bench
