#pragma once

#include "test_tls.h"

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

// An HTTPS server on 127.0.0.1 that gives every request one scripted answer, after a delay;
// with no status it never answers at all, as a stalled relay. A hostile one can leave out the
// body's length (the body then ends with the connection) or trickle the body a byte at a time.
class ScriptedHttpsServer {
public:
    struct Answer {
        std::optional<int> status = 200;
        QByteArray body = "{}";
        std::chrono::milliseconds delay{0};
        bool announceLength = true;
        std::chrono::milliseconds trickle{0}; // a space each time, for ever, instead of the body
    };
    struct Request {
        QByteArray head;
        QByteArray body;
    };

    // The TLS configuration is set before listening so that it covers the first connection. Port 0
    // lets the system pick a free port, which url() reads back.
    explicit ScriptedHttpsServer(const velmora::test::TestTls& tls) {
        _server.setSslConfiguration(velmora::test::serverConfiguration(tls));
        QObject::connect(&_server, &QSslServer::pendingConnectionAvailable, [this] {
            while (_server.hasPendingConnections())
                _serve(static_cast<QSslSocket*>(_server.nextPendingConnection()));
        });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(_server.serverPort()));
    }

    // Read when a request is complete and copied then, so a change affects later requests but not
    // a reply already waiting out its delay.
    Answer answer;
    QList<Request> requests;

private:
    void _serve(QSslSocket* socket) {
        socket->setParent(&_server);
        auto* received = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [received] { delete received; });
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = received->left(end);
            const qsizetype lengthAt = head.toLower().indexOf("content-length:");
            const qsizetype length =
                lengthAt < 0 ? 0
                             : head.mid(lengthAt + 15, head.indexOf('\r', lengthAt) - lengthAt - 15)
                                   .trimmed()
                                   .toLongLong();
            if (received->size() < end + 4 + length)
                return;
            requests.push_back({head, received->mid(end + 4, length)});
            received->clear();
            if (!answer.status)
                return;
            const Answer reply = answer;
            QTimer::singleShot(reply.delay, socket, [socket, reply] {
                QByteArray head = "HTTP/1.1 " + QByteArray::number(*reply.status) +
                                  " X\r\nContent-Type: application/json\r\n";
                // A trickle announces far more than it will ever send.
                const qsizetype length = reply.trickle.count() > 0 ? 1 << 20 : reply.body.size();
                if (reply.announceLength)
                    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
                head += "Connection: close\r\n\r\n";
                if (reply.trickle.count() > 0) {
                    socket->write(head);
                    auto* trickle = new QTimer(socket);
                    QObject::connect(trickle, &QTimer::timeout, socket,
                                     [socket] { socket->write(" "); });
                    trickle->start(reply.trickle);
                    return;
                }
                socket->write(head + reply.body);
                socket->disconnectFromHost();
            });
        });
    }

    // Declared last and so destroyed first, taking its child sockets along while answer and
    // requests still exist.
    QSslServer _server;
};
