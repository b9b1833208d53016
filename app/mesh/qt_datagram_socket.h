#pragma once

#include "mesh/datagram_socket.h"

#include <QUdpSocket>

namespace velmora {

// DatagramSocket over QUdpSocket: every platform has it.
class QtDatagramSocket final : public DatagramSocket {
public:
    // Null when the port cannot be bound.
    static std::unique_ptr<QtDatagramSocket> bind(quint16 port);

    void sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) override;
    void receiveWaiting(const Take& take) override;

private:
    QtDatagramSocket() = default;

    QUdpSocket _socket;
    QByteArray _buffer;
    bool _sending = false; // a failed send to one destination is not a socket failure
};

} // namespace velmora
