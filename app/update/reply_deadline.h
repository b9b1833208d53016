#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

namespace velmora {

// Ends a reply that waits too long for its connection, for its headers, or, when `idle` is
// given, between two pieces of its body. `error()` then says which wait it was.
class ReplyDeadline : public QObject {
public:
    struct Limits {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds headers;
        std::chrono::milliseconds idle{0}; // 0: the body may take as long as it takes
    };

    ReplyDeadline(QNetworkReply* reply, Limits limits);

    // Empty unless the deadline ended the reply.
    QString error() const { return _error; }

private:
    void _arm(std::chrono::milliseconds wait, QString error);
    void _expire();

    QPointer<QNetworkReply> _reply;
    Limits _limits;
    QTimer _timer;
    QString _pending;
    QString _error;
};

// Whether a reply's error is only its HTTP status (an answer, not a failure of the exchange).
bool isStatusOnlyError(QNetworkReply::NetworkError error);

} // namespace velmora
