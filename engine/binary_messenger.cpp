/*
 * Passes byte messages between two linked messengers and carries the replies back, with an
 * event-loop hop in each direction. send() posts a task on its own object; when that runs, the
 * peer's _deliver() picks the channel's handler and hands it a one-shot reply, which posts the
 * answer back to the sender.
 */
#include "engine/binary_messenger.h"

#include <QMetaObject>

#include <memory>

namespace velmora {

void BinaryMessenger::link(BinaryMessenger& a, BinaryMessenger& b) {
    a._peer = &b;
    b._peer = &a;
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply onReply) {
    // The reply travels back queued, and only while this end still exists.
    BinaryReply queuedReply;
    if (onReply) {
        QPointer<BinaryMessenger> self(this);
        queuedReply = [self, onReply = std::move(onReply)](const QByteArray& reply) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self, [onReply, reply] { onReply(reply); }, Qt::QueuedConnection);
        };
    }
    QPointer<BinaryMessenger> peer = _peer;
    // This object is the context of the queued call, so destroying the sender first discards the
    // message and its reply together.
    QMetaObject::invokeMethod(
        this,
        [peer, channel, message, queuedReply] {
            if (peer) {
                peer->_deliver(channel, message, queuedReply);
            } else if (queuedReply) {
                queuedReply({});
            }
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
}

void BinaryMessenger::_deliver(const QString& channel, const QByteArray& message,
                               BinaryReply onReply) {
    // Exactly one reply per message, even when a handler drops or repeats it.
    auto once = std::make_shared<BinaryReply>(std::move(onReply));
    // Copies of this wrapper share one slot through the shared_ptr, and the slot is emptied before
    // the callback runs, so a second or nested call does nothing.
    BinaryReply reply = [once](const QByteArray& bytes) {
        if (*once) {
            auto r = std::move(*once);
            *once = nullptr;
            r(bytes);
        }
    };
    auto it = _handlers.constFind(channel);
    if (it == _handlers.cend()) {
        reply({});
        return;
    }
    auto handler = *it; // a handler may replace itself while it runs
    handler(message, reply);
}

} // namespace velmora
