#pragma once

#include <QMetaObject>
#include <QNetworkReply>

#include <coroutine>

namespace velmora {

// Awaits the reply's next body bytes or its end. The coroutine resumes from the event loop,
// never inside one of the reply's signals, so it may delete the reply afterwards.
class NextPiece {
public:
    explicit NextPiece(QNetworkReply* reply) : _reply(reply) {}

    bool await_ready() const { return _reply->isFinished() || _reply->bytesAvailable() > 0; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const {}

private:
    void _wake();

    QNetworkReply* _reply;
    std::coroutine_handle<> _waiting;
    QMetaObject::Connection _onData;
    QMetaObject::Connection _onEnd;
};

inline NextPiece nextPiece(QNetworkReply* reply) {
    return NextPiece(reply);
}

// Closes the connection of a reply that is still running.
inline void abortIfRunning(QNetworkReply* reply) {
    if (!reply->isFinished())
        reply->abort();
}

} // namespace velmora
