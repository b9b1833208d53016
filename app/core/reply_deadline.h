#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

namespace velmora {

// Ends a reply that waits too long for its connection, for its headers, between two pieces of
// its body, or for the end of its whole answer. `error()` then says which wait it was.
class ReplyDeadline : public QObject {
public:
    struct Limits {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds headers;
        std::chrono::milliseconds idle{0};   // 0: no limit between two pieces of the body
        std::chrono::milliseconds answer{0}; // 0: no limit from the request sent to the end
    };

    ReplyDeadline(QNetworkReply* reply, Limits limits);

    // Empty unless the deadline ended the reply.
    QString error() const { return _error; }

private:
    void _arm(std::chrono::milliseconds wait, QString error);
    void _expire(const QString& error);

    QPointer<QNetworkReply> _reply;
    Limits _limits;
    QTimer _timer;
    QTimer _answerTimer;
    QString _pending;
    QString _error;
};

// Whether a reply's error is only its HTTP status (an answer, not a failure of the exchange).
bool isStatusOnlyError(QNetworkReply::NetworkError error);

} // namespace velmora
