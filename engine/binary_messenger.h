#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace velmora {

using BinaryReply = std::function<void(const QByteArray& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// One end of the link between the app and the host. Messages and replies are always delivered
// queued on the event loop, never inside the sender's call.
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Joins two ends; what one sends reaches the other's handlers.
    static void link(BinaryMessenger& a, BinaryMessenger& b);

    // `onReply` runs once, later; an empty reply means no handler took the message.
    void send(const QString& channel, const QByteArray& message, BinaryReply onReply = {});
    // Replaces the channel's handler; an empty handler removes it.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);

private:
    void _deliver(const QString& channel, const QByteArray& message, BinaryReply onReply);

    QPointer<BinaryMessenger> _peer;
    QHash<QString, BinaryMessageHandler> _handlers;
};

} // namespace velmora
