/*
 * Runs an HTTPS server for tests: the constructor opens a TLS server on a loopback port and binds
 * it to Front, which passes each request to the given handler.
 */
#include "loopback_https.h"

#include <QSslServer>

namespace velmora::test {

class LoopbackHttps::Front : public QAbstractHttpServer {
public:
    explicit Front(Handler handler) : _handler(std::move(handler)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        _handler(request, *socket);
        // Marks the request as taken even if the handler wrote nothing, so missingHandler is not
        // called for it.
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    Handler _handler;
};

LoopbackHttps::LoopbackHttps(const QSslConfiguration& tls, Handler handler)
    : _front(std::make_unique<Front>(std::move(handler))) {
    auto* tcp = new QSslServer(_front.get());
    tcp->setSslConfiguration(tls);
    // Port 0 lets the system choose a free port, so the number can be read only after listening
    // has begun.
    tcp->listen(QHostAddress::LocalHost, 0);
    _port = tcp->serverPort();
    _front->bind(tcp);
}

LoopbackHttps::~LoopbackHttps() = default;

QUrl LoopbackHttps::url() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(_port));
}

QByteArray responseHead(int status, qint64 contentLength) {
    return "HTTP/1.1 " + QByteArray::number(status) +
           " Answer\r\nContent-Length: " + QByteArray::number(contentLength) +
           "\r\nContent-Type: application/octet-stream\r\n\r\n";
}

} // namespace velmora::test
