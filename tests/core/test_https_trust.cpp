/*
 * Runs real TLS handshakes against a local server to see which certificate authorities a
 * configuration accepts. Each test makes its certificates, starts an OkServer with them and calls
 * fetch with the configuration under test; the network error that comes back is the verdict. The
 * server lives on the test's own thread, so it answers only while fetch waits in the event loop.
 */
#include "core/https_trust.h"

#include "test_tls.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

namespace velmora {
namespace {

// A one-answer HTTPS server on 127.0.0.1 that says "ok" to any request.
class OkServer {
public:
    explicit OkServer(const QSslConfiguration& config) {
        _server.setSslConfiguration(config);
        QObject::connect(&_server, &QSslServer::pendingConnectionAvailable, [this] {
            auto* socket = static_cast<QSslSocket*>(_server.nextPendingConnection());
            QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
        // Port 0 lets the system choose a free port, which url() reads back.
        _server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(_server.serverPort()));
    }

private:
    QSslServer _server;
};

QNetworkReply::NetworkError fetch(const QUrl& url, const QSslConfiguration& trust) {
    QNetworkAccessManager manager;
    // Keeps a proxy set on the machine from standing between the client and 127.0.0.1.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setSslConfiguration(trust);
    // Declared after the manager so that it is destroyed first; otherwise the manager would delete
    // the reply as its child and this pointer would delete it again.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    EXPECT_TRUE(finished.wait(10000));
    return reply->error();
}

TEST(HttpsTrust, TrustsTheExtraAuthorityOnlyWhenItIsGiven) {
    QTemporaryDir dir;
    const auto tls = test::makeTestTls(dir.path());
    OkServer server(test::serverConfiguration(tls));

    struct Case {
        const char* name;
        QString caFile;
        bool trusted;
    };
    const Case cases[] = {
        {"the extra CA file", tls.caFile, true},
        {"no extra file", QString(), false},
        {"a missing file", dir.filePath(QStringLiteral("missing.pem")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = fetch(server.url(), httpsConfigurationWith(c.caFile));
        EXPECT_EQ(error == QNetworkReply::NoError, c.trusted) << error;
    }
}

TEST(HttpsTrust, ReleaseBuildsTrustOnlyTheSystem) {
    QTemporaryDir dir;
    const auto tls = test::makeTestTls(dir.path());
    OkServer server(test::serverConfiguration(tls));
    // The test authority is not handed over here. Checking the exact error keeps a refused
    // connection from passing for distrust.
    EXPECT_EQ(fetch(server.url(), httpsConfiguration()), QNetworkReply::SslHandshakeFailedError);
}

} // namespace
} // namespace velmora
