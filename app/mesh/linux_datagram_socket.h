#pragma once

#include "mesh/datagram_socket.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace velmora {

// DatagramSocket on a plain Linux socket: one recvmmsg call reads a whole batch of waiting
// datagrams, where Qt asks twice per datagram (is one waiting, then read it). Under a dense
// stream (a large facility's hellos) it says `readable` at most once per 50 ms and reads on a
// timer until a read finds nothing, so one wake-up serves many datagrams; below that rate, and
// after a quiet spell, a datagram is announced at once. The pace never lets the receive queue
// fill: each timed read looks how full the queue has grown since the last one and comes back
// sooner when a flood fills it faster. One read takes at most 256 datagrams, then the event loop
// has its turn (timers, the console, the window) before the next.
class LinuxDatagramSocket final : public DatagramSocket {
public:
    // Null when the port cannot be bound.
    static std::unique_ptr<LinuxDatagramSocket> bind(quint16 port);
    ~LinuxDatagramSocket() override;

    void sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) override;
    void receiveWaiting(const Take& take) override;

private:
    explicit LinuxDatagramSocket(int descriptor);
    void _waiting();
    void _paced();
    void _announce();
    void _countRate(int read);
    double _queueFill() const;

    const int _descriptor;
    QSocketNotifier _notifier;
    QTimer _pace;
    QElapsedTimer _sinceAnnounced;
    int _readSinceAnnounced = 0;
    QElapsedTimer _rateWindow;
    int _readInWindow = 0;
    bool _streaming = false;          // the last window's rate calls for reading on the timer
    bool _more = false;               // the last read stopped at its bound with more waiting
    qint64 _paceMs;                   // the time between timed reads in force
    std::unique_ptr<char[]> _buffers; // one batch of datagrams, each room for the largest one
};

} // namespace velmora
