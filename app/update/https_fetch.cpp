/*
 * Runs one HTTP exchange as a coroutine and turns its failures into error texts. The body is
 * gathered piece by piece through nextPiece, so the size limit already applies during the
 * transfer, while a ReplyDeadline aborts a reply that waits too long. An abort also finishes the
 * reply, which ends the loop and leads to the checks after it.
 */
#include "update/https_fetch.h"

#include "security/strict_utf8.h"
#include "update/later_deleter.h"
#include "update/reply_deadline.h"
#include "update/reply_pieces.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace velmora {

QCoro::Task<FetchOutcome> fetchText(FetchRequest request) {
    const LaterPtr<QNetworkAccessManager> client(new QNetworkAccessManager);
    QNetworkRequest http(request.url);
    http.setSslConfiguration(request.trust);
    // Redirects are not followed: a 3xx comes back to the caller as an answer with that status.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    // Declared after the client so that it is released before it.
    LaterPtr<QNetworkReply> reply;
    if (request.jsonBody) {
        http.setHeader(QNetworkRequest::ContentTypeHeader,
                       QByteArrayLiteral("application/json; charset=utf-8"));
        reply.reset(client->post(http, *request.jsonBody));
    } else {
        reply.reset(client->get(http));
    }
    ReplyDeadline deadline(reply.get(), {request.connectTimeout, request.headersTimeout});

    QByteArray body;
    while (true) {
        co_await nextPiece(reply.get());
        // Taken before reading, so the last round still collects the bytes that came with the end.
        const bool ended = reply->isFinished();
        if (reply->isOpen())
            body += reply->readAll();
        if (body.size() > request.maxBodyBytes) {
            abortIfRunning(reply.get());
            co_return FetchOutcome{
                std::nullopt,
                QStringLiteral("the answer is larger than %1 bytes").arg(request.maxBodyBytes)};
        }
        if (ended)
            break;
    }
    // Asked first, since the reply itself would only report a cancelled operation.
    if (!deadline.error().isEmpty())
        co_return FetchOutcome{std::nullopt, deadline.error()};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP answer arrived. A 404 passes and keeps its body.
    if (status == 0 ||
        (reply->error() != QNetworkReply::NoError && !isStatusOnlyError(reply->error())))
        co_return FetchOutcome{std::nullopt, reply->errorString()};
    if (!isStrictUtf8(body))
        co_return FetchOutcome{std::nullopt, QStringLiteral("the answer is not UTF-8 text")};
    co_return FetchOutcome{HttpAnswer{status, QString::fromUtf8(body)}, {}};
}

} // namespace velmora
