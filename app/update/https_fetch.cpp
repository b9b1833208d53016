/*
 * Wraps one HttpsClient exchange so that callers get either a status with decoded text or an error
 * text. The status is passed on unjudged, so callers must look at it themselves if it matters.
 */
#include "update/https_fetch.h"

#include "core/https_client.h"
#include "security/strict_utf8.h"

#include <QNetworkRequest>

namespace velmora {

QCoro::Task<FetchOutcome> fetchText(HttpsClient& client, FetchRequest request) {
    QNetworkRequest http(request.url);
    http.setSslConfiguration(request.trust);
    // With the default times the whole answer has 20 s + 20 s = 40 s.
    const ReplyDeadline::Limits limits{.connect = request.connectTimeout,
                                       .headers = request.headersTimeout,
                                       .idle = {},
                                       .answer = request.headersTimeout + request.bodyTimeout};
    const HttpsAnswer answer =
        co_await client.exchange(http, request.jsonBody, limits, request.maxBodyBytes);
    if (!answer.error.isEmpty())
        co_return FetchOutcome{std::nullopt, answer.error};
    // QString::fromUtf8 would silently replace malformed bytes, so they must be caught before
    // decoding.
    if (!isStrictUtf8(answer.body))
        co_return FetchOutcome{std::nullopt, QStringLiteral("the answer is not UTF-8 text")};
    co_return FetchOutcome{HttpAnswer{answer.status, QString::fromUtf8(answer.body)}, {}};
}

} // namespace velmora
