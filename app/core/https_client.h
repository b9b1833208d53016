#pragma once

#include "core/reply_deadline.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

struct HttpsAnswer {
    int status = 0; // 0 when no answer came
    QByteArray body;
    QString error; // empty when a whole answer came, whatever its status
};

// The one network manager of the app's link to one service (the relay; the update site and its
// chain node), so that the link's requests share one network thread. When the application
// quits, every request still running is aborted and no new one starts: no TLS handshake runs
// on into the end of the process.
class HttpsClient : public QObject {
public:
    // Bytes Qt reads from the network ahead of the reader; an answer is taken as it arrives.
    static constexpr qint64 kReadAhead = 16 * 1024;

    explicit HttpsClient(QObject* parent = nullptr);
    ~HttpsClient() override;

    // Sends a GET, or a POST of `jsonBody` as JSON in UTF-8, without following redirects. The
    // caller reads the reply and deletes it (later, see LaterPtr); nothing once quitting.
    QNetworkReply* start(QNetworkRequest request, const std::optional<QByteArray>& jsonBody);

    // One whole exchange: the status and the body, read as it arrives and cut as soon as it
    // is longer than `maxBodyBytes` (or says so), or when a limit passes.
    QCoro::Task<HttpsAnswer> exchange(QNetworkRequest request, std::optional<QByteArray> jsonBody,
                                      ReplyDeadline::Limits limits, qint64 maxBodyBytes);

    // Aborts what runs and refuses what comes.
    void close();

private:
    QNetworkAccessManager _manager;
    bool _closed = false;
};

} // namespace velmora
