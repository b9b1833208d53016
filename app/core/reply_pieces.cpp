#include "core/reply_pieces.h"

#include <QTimer>

namespace velmora {

void NextPiece::await_suspend(std::coroutine_handle<> waiting) {
    _waiting = waiting;
    _onData = QObject::connect(_reply, &QNetworkReply::readyRead, [this] { _wake(); });
    _onEnd = QObject::connect(_reply, &QNetworkReply::finished, [this] { _wake(); });
}

void NextPiece::_wake() {
    // Both signals may come in one go: the first one wakes, once.
    QObject::disconnect(_onData);
    QObject::disconnect(_onEnd);
    // Queued on the reply: should the reply go first, the coroutine is never resumed into it.
    QTimer::singleShot(0, _reply, [waiting = _waiting] { waiting.resume(); });
}

} // namespace velmora
