/*
 * Turns a path and a JSON body into one HTTPS POST and gives back the parsed answer, or nothing on
 * a transport error, a time-out, an oversized answer or a status other than 200. relayPostTo binds
 * address, trust and limits into a reusable callable whose calls each run postOnce; httpRelayPost
 * keeps one such callable for the build's own relay. Callers see one kind of failure and can't
 * tell its cause.
 */
#include "relay/relay_post.h"

#include "core/https_trust.h"
#include "relay/relay_answer.h"
#include "relay/relay_seal.h"

#include <velmora/build_config.h>

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace velmora {

using nlohmann::ordered_json;

namespace {

// Takes its arguments by value because the coroutine frame outlives the call that started it;
// references would dangle at the first suspension.
QCoro::Task<std::optional<ordered_json>> postOnce(QUrl url, QSslConfiguration trust,
                                                  QByteArray body,
                                                  std::chrono::milliseconds connectLimit,
                                                  std::chrono::milliseconds answerLimit) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setSslConfiguration(trust);
    // A redirect is not the relay's answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    // One timer serves two limits in turn: it starts with connectLimit and is restarted with
    // answerLimit when the request has been sent. With the default limits a watch may thus take 8
    // s to get out and then 40 s to be answered.
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5% early; a limit is never cut short.
    deadline.setTimerType(Qt::PreciseTimer);
    // Declared after the manager and the timer, so it is destroyed first, while both objects its
    // connections refer to still exist.
    const std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QNetworkReply* r = reply.get();
    QObject::connect(&deadline, &QTimer::timeout, r, &QNetworkReply::abort);
    // The answer's time starts once the request is on its way.
    QObject::connect(r, &QNetworkReply::requestSent, &deadline,
                     [&deadline, answerLimit] { deadline.start(answerLimit); });
    // Stops an oversized body while it is still arriving, instead of buffering it whole and
    // refusing it afterwards.
    QObject::connect(r, &QNetworkReply::downloadProgress, r, [r](qint64 received, qint64) {
        if (received > kMaxRelayAnswerBytes)
            r->abort();
    });
    deadline.start(connectLimit);

    co_await qCoro(r).waitForFinished();
    deadline.stop();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Both tests are needed: an abort shows up as an error, while an unfollowed redirect can
    // finish without one and is turned away by its status.
    if (r->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    co_return parseRelayAnswer(r->readAll());
}

} // namespace

RelayPost relayPostTo(QUrl baseUrl, QSslConfiguration trust, RelayTimeouts timeouts) {
    return [baseUrl, trust,
            timeouts](QString path, ordered_json body) -> QCoro::Task<std::optional<ordered_json>> {
        QUrl url = baseUrl;
        QString base = baseUrl.path();
        // Paths passed in start with "/", so a trailing slash is cut from the base: "/x/" with
        // "/v1/watch" gives "/x/v1/watch".
        if (base.endsWith(u'/'))
            base.chop(1);
        url.setPath(base + path);
        const auto answerLimit =
            path == QStringLiteral("/v1/watch") ? timeouts.watchAnswer : timeouts.answer;
        return postOnce(url, trust, compactJson(body), timeouts.connect, answerLimit);
    };
}

QCoro::Task<std::optional<ordered_json>> httpRelayPost(QString path, ordered_json body) {
    static const RelayPost post = relayPostTo(
        QUrl(QString::fromUtf8(build::kRelayUrl.data(), qsizetype(build::kRelayUrl.size()))),
        httpsConfiguration());
    std::optional<ordered_json> answer = co_await post(std::move(path), std::move(body));
    co_return answer;
}

} // namespace velmora
