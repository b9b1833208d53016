#include "core/https_client.h"

#include "core/later_deleter.h"
#include "core/reply_pieces.h"

#include <QCoreApplication>
#include <QNetworkReply>

#include <algorithm>

namespace velmora {

HttpsClient::HttpsClient(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            close();
            // The event loop has ended: the aborted requests' coroutines take their end now,
            // before the services they belong to go.
            QCoreApplication::sendPostedEvents();
        });
    }
}

HttpsClient::~HttpsClient() {
    close();
}

void HttpsClient::close() {
    _closed = true;
    for (QNetworkReply* reply : _manager.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
        if (!reply->isFinished())
            reply->abort();
    }
}

QNetworkReply* HttpsClient::start(QNetworkRequest request,
                                  const std::optional<QByteArray>& jsonBody) {
    if (_closed)
        return nullptr;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (jsonBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
        reply = _manager.post(request, *jsonBody);
    } else {
        reply = _manager.get(request);
    }
    reply->setReadBufferSize(kReadAhead);
    return reply;
}

QCoro::Task<HttpsAnswer> HttpsClient::exchange(QNetworkRequest request,
                                               std::optional<QByteArray> jsonBody,
                                               ReplyDeadline::Limits limits, qint64 maxBodyBytes) {
    // A name under the reserved ".invalid" never resolves (a build that names no such service):
    // no lookup is started, so none is left running on a thread when the program ends.
    const QString host = request.url().host();
    if (host.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive))
        co_return HttpsAnswer{0, {}, QStringLiteral("Host %1 not found").arg(host)};
    const LaterPtr<QNetworkReply> reply(start(std::move(request), jsonBody));
    if (!reply)
        co_return HttpsAnswer{0, {}, QStringLiteral("the application is quitting")};
    ReplyDeadline deadline(reply.get(), limits);
    const QString tooLarge = QStringLiteral("the answer is larger than %1 bytes").arg(maxBodyBytes);

    // Reserved whole, so the body is never copied while it grows: memory holds one body at most.
    QByteArray body;
    body.reserve(maxBodyBytes + 1);
    while (true) {
        co_await nextPiece(reply.get());
        const bool ended = reply->isFinished();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBodyBytes) {
            abortIfRunning(reply.get());
            co_return HttpsAnswer{0, {}, tooLarge};
        }
        // Straight into the body, a byte past the limit at most.
        while (reply->isOpen() && reply->bytesAvailable() > 0 && body.size() <= maxBodyBytes) {
            const qsizetype at = body.size();
            const qint64 want = std::min(reply->bytesAvailable(), maxBodyBytes + 1 - at);
            body.resize(at + qsizetype(want));
            const qint64 got = reply->read(body.data() + at, want);
            body.resize(at + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0)
                break;
        }
        if (body.size() > maxBodyBytes) {
            abortIfRunning(reply.get());
            co_return HttpsAnswer{0, {}, tooLarge};
        }
        if (ended)
            break;
    }
    if (!deadline.error().isEmpty())
        co_return HttpsAnswer{0, {}, deadline.error()};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0 ||
        (reply->error() != QNetworkReply::NoError && !isStatusOnlyError(reply->error())))
        co_return HttpsAnswer{0, {}, reply->errorString()};
    co_return HttpsAnswer{status, std::move(body), {}};
}

} // namespace velmora
