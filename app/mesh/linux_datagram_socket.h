#pragma once

#include "mesh/datagram_socket.h"

#include <QSocketNotifier>

#include <memory>

namespace velmora {

// DatagramSocket on a plain Linux socket: one recvmmsg call reads a whole batch of waiting
// datagrams, where Qt asks twice per datagram (is one waiting, then read it).
class LinuxDatagramSocket final : public DatagramSocket {
public:
    // Null when the port cannot be bound.
    static std::unique_ptr<LinuxDatagramSocket> bind(quint16 port);
    ~LinuxDatagramSocket() override;

    void sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) override;
    void receiveAll(const Take& take) override;

private:
    explicit LinuxDatagramSocket(int descriptor);

    const int _descriptor;
    QSocketNotifier _notifier;
    std::unique_ptr<char[]> _buffers; // one batch of datagrams, each room for the largest one
};

} // namespace velmora
