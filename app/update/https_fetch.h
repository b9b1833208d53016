#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmora {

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
    qint64 maxBodyBytes = 1 << 20;
};

// One request on a client of its own: the status and the whole body, read as strict UTF-8.
// Any failure (network, time-out, a body too large or not UTF-8) is an error text.
QCoro::Task<FetchOutcome> fetchText(FetchRequest request);

} // namespace velmora
