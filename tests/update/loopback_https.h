#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QUrl>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>

#include <functional>
#include <memory>

namespace velmora::test {

// An HTTPS server on 127.0.0.1 that hands every request to one function, which answers on the
// socket as it likes (whole, cut short, or not at all).
class LoopbackHttps {
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket&)>;

    LoopbackHttps(const QSslConfiguration& tls, Handler handler);
    ~LoopbackHttps();

    // "https://127.0.0.1:<port>", without a trailing "/".
    QUrl url() const;

private:
    class Front;
    std::unique_ptr<Front> _front;
    quint16 _port = 0;
};

// The head of an HTTP/1.1 answer with a Content-Length.
QByteArray responseHead(int status, qint64 contentLength);

} // namespace velmora::test
