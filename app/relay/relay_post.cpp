#include "relay/relay_post.h"

#include "core/https_client.h"
#include "core/https_trust.h"
#include "relay/relay_answer.h"
#include "relay/relay_log.h"
#include "relay/relay_seal.h"

#include <velmora/build_config.h>

#include <QNetworkRequest>

#include <memory>

Q_LOGGING_CATEGORY(lcRelay, "velmora.relay")

namespace velmora {

using nlohmann::ordered_json;

namespace {

QCoro::Task<std::optional<ordered_json>> postOnce(std::shared_ptr<HttpsClient> client, QUrl url,
                                                  QSslConfiguration trust, QByteArray body,
                                                  std::chrono::milliseconds connectLimit,
                                                  std::chrono::milliseconds answerLimit) {
    QNetworkRequest request(url);
    request.setSslConfiguration(trust);
    // The answer's time starts once the request is on its way and covers the whole body: a
    // relay that trickles its answer is cut as one that sends nothing.
    const ReplyDeadline::Limits limits{
        .connect = connectLimit, .headers = answerLimit, .idle = {}, .answer = answerLimit};
    const HttpsAnswer answer =
        co_await client->exchange(request, std::move(body), limits, kMaxRelayAnswerBytes);
    // The path and the status only: the body carries sealed packets.
    if (answer.status != 200) {
        qCWarning(lcRelay, "relay request %s failed: %s", qUtf8Printable(url.path()),
                  answer.status == 0
                      ? qUtf8Printable(answer.error)
                      : qUtf8Printable(QStringLiteral("HTTP %1").arg(answer.status)));
        co_return std::nullopt;
    }
    std::optional<ordered_json> parsed = parseRelayAnswer(answer.body);
    if (!parsed)
        qCWarning(lcRelay, "relay request %s failed: the answer is not a relay answer",
                  qUtf8Printable(url.path()));
    co_return parsed;
}

} // namespace

RelayPost relayPostTo(QUrl baseUrl, QSslConfiguration trust, RelayTimeouts timeouts) {
    // One network manager for all of the link's requests.
    const auto client = std::make_shared<HttpsClient>();
    return [client, baseUrl, trust,
            timeouts](QString path, ordered_json body) -> QCoro::Task<std::optional<ordered_json>> {
        QUrl url = baseUrl;
        QString base = baseUrl.path();
        if (base.endsWith(u'/'))
            base.chop(1);
        url.setPath(base + path);
        const auto answerLimit =
            path == QStringLiteral("/v1/watch") ? timeouts.watchAnswer : timeouts.answer;
        return postOnce(client, url, trust, compactJson(body), timeouts.connect, answerLimit);
    };
}

QCoro::Task<std::optional<ordered_json>> httpRelayPost(QString path, ordered_json body) {
    // No network manager may outlive the application: this one lasts as long as its call.
    const RelayPost post = relayPostTo(
        QUrl(QString::fromUtf8(build::kRelayUrl.data(), qsizetype(build::kRelayUrl.size()))),
        httpsConfiguration());
    std::optional<ordered_json> answer = co_await post(std::move(path), std::move(body));
    co_return answer;
}

} // namespace velmora
