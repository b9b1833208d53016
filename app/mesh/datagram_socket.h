#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

// A UDP socket on one port of every local IPv4 address, shared with other sockets on the same
// port (no port reuse), broadcast allowed. The mesh's one way onto the network.
class DatagramSocket : public QObject {
    Q_OBJECT
public:
    // Gets each datagram and its sender; returns false to stop reading, when the socket is about
    // to go: datagrams already read with it are then dropped.
    using Take = std::function<bool(QByteArrayView datagram, const QHostAddress& sender)>;

    // Failures to reach one destination are dropped silently: they are no socket failure.
    virtual void sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) = 0;
    // Reads the datagrams that are waiting, oldest first: all of them, or a bounded batch
    // after which the socket says `readable` again once the event loop has had its turn.
    virtual void receiveWaiting(const Take& take) = 0;

Q_SIGNALS:
    // Datagrams may be waiting: read them with receiveWaiting.
    void readable();
    // The socket cannot receive any more.
    void failed();
};

// The fastest socket this platform has; null when the port cannot be bound.
std::unique_ptr<DatagramSocket> bindDatagramSocket(quint16 port);

} // namespace velmora
