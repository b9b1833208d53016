/*
 * Holds one network reply to its time limits with two single-shot timers. The first is armed again
 * at each stage, from connecting to headers to body pieces; the second, if set, covers the whole
 * answer from the sent request. A timer that fires records its message and aborts the reply, while
 * a reply that finishes stops both.
 */
#include "core/reply_deadline.h"

namespace velmora {

namespace {
QString seconds(std::chrono::milliseconds wait) {
    return QString::number(double(wait.count()) / 1000.0);
}
} // namespace

ReplyDeadline::ReplyDeadline(QNetworkReply* reply, Limits limits) : _reply(reply), _limits(limits) {
    for (QTimer* timer : {&_timer, &_answerTimer}) {
        timer->setSingleShot(true);
        // A coarse timer may fire up to 5% early; a limit is never cut short.
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&_timer, &QTimer::timeout, this, [this] { _expire(_pending); });
    connect(&_answerTimer, &QTimer::timeout, this, [this] {
        _expire(QStringLiteral("the answer did not end within %1 s").arg(seconds(_limits.answer)));
    });
    _arm(limits.connect, QStringLiteral("no connection within %1 s").arg(seconds(limits.connect)));
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        _arm(_limits.headers,
             QStringLiteral("no answer within %1 s").arg(seconds(_limits.headers)));
        if (_limits.answer.count() > 0)
            _answerTimer.start(_limits.answer);
    });
    const auto onData = [this] {
        if (_limits.idle.count() > 0)
            _arm(_limits.idle, QStringLiteral("no data for %1 s").arg(seconds(_limits.idle)));
        else
            _timer.stop();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, onData);
    connect(reply, &QNetworkReply::readyRead, this, onData);
    connect(reply, &QNetworkReply::finished, this, [this] {
        _timer.stop();
        _answerTimer.stop();
    });
}

// Message and wait change together, so a timeout reports the stage armed last; starting a running
// timer replaces its old wait.
void ReplyDeadline::_arm(std::chrono::milliseconds wait, QString error) {
    _pending = std::move(error);
    _timer.start(wait);
}

void ReplyDeadline::_expire(const QString& error) {
    // Set before abort(), which emits finished: a listener there can already read the error.
    _error = error;
    _timer.stop();
    _answerTimer.stop();
    if (_reply)
        _reply->abort();
}

// Qt maps status 404 to 203 and 500 to 401, both true here; a refused connection is 1, so false.
bool isStatusOnlyError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

} // namespace velmora
