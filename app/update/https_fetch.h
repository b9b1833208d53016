#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmora {

class HttpsClient;

struct HttpAnswer {
    int status = 0;
    QString body;
};

struct FetchOutcome {
    std::optional<HttpAnswer> answer;
    QString error;
};

struct FetchRequest {
    QUrl url;
    QSslConfiguration trust;
    std::optional<QByteArray> jsonBody; // POSTed as application/json when given, else a GET
    std::chrono::milliseconds connectTimeout{20000};
    std::chrono::milliseconds headersTimeout{20000};
    // The whole answer must end within the headers' and this time of the request being sent:
    // a trickled body is cut like silence.
    std::chrono::milliseconds bodyTimeout{20000};
    qint64 maxBodyBytes = 1 << 20;
};

// One request on the link's client: the status and the whole body, read as strict UTF-8.
// Any failure (network, time-out, a body too large or not UTF-8) is an error text.
QCoro::Task<FetchOutcome> fetchText(HttpsClient& client, FetchRequest request);

} // namespace velmora
