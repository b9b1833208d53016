#include "mesh/linux_datagram_socket.h"

#include <QPointer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace velmora {

namespace {
constexpr int kBatch = 16;
constexpr std::size_t kLargest = 65'536;
// Reading on a timer starts at 200 datagrams a second (a facility of 400 devices), measured
// over 100 ms. Every 50 ms then gathers a 1000-device facility's hellos by twenty-fives, which
// wakes the device a tenth as often. A wake-up finds the caches cold: its first datagram costs
// about ten times each next one, so the number of wake-ups, not of datagrams, sets the cost.
// An alarm waits at most 50 ms, which nobody could tell.
constexpr qint64 kPaceMs = 50;
constexpr qint64 kRateWindowMs = 100;
constexpr int kStreamPerWindow = 20;
} // namespace

std::unique_ptr<LinuxDatagramSocket> LinuxDatagramSocket::bind(quint16 port) {
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return nullptr;
    // Address sharing without port reuse, and broadcast, as on every mesh socket.
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<LinuxDatagramSocket>(new LinuxDatagramSocket(descriptor));
}

LinuxDatagramSocket::LinuxDatagramSocket(int descriptor)
    : _descriptor(descriptor), _notifier(descriptor, QSocketNotifier::Read),
      _buffers(std::make_unique_for_overwrite<char[]>(kBatch * kLargest)) {
    _pace.setSingleShot(true);
    _pace.setTimerType(Qt::PreciseTimer);
    connect(&_notifier, &QSocketNotifier::activated, this, &LinuxDatagramSocket::_waiting);
    connect(&_pace, &QTimer::timeout, this, &LinuxDatagramSocket::_paced);
}

void LinuxDatagramSocket::_waiting() {
    const qint64 since = _sinceAnnounced.isValid() ? _sinceAnnounced.elapsed() : kPaceMs;
    if (_streaming && since < kPaceMs) {
        // A stream: stop listening and read on the timer instead.
        _notifier.setEnabled(false);
        _pace.start(static_cast<int>(kPaceMs - since));
        return;
    }
    _announce();
}

void LinuxDatagramSocket::_paced() {
    QPointer<LinuxDatagramSocket> self(this);
    _announce();
    if (!self)
        return; // a listener let the socket go
    if (_readSinceAnnounced == 0)
        _notifier.setEnabled(true); // the stream has dried up
    else
        _pace.start(static_cast<int>(kPaceMs));
}

void LinuxDatagramSocket::_countRate(int read) {
    if (!_rateWindow.isValid())
        _rateWindow.start();
    _readInWindow += read;
    if (_rateWindow.hasExpired(kRateWindowMs)) {
        _streaming = _readInWindow * kRateWindowMs >= kStreamPerWindow * _rateWindow.elapsed();
        _readInWindow = 0;
        _rateWindow.start();
    }
}

void LinuxDatagramSocket::_announce() {
    _readSinceAnnounced = 0;
    _sinceAnnounced.start();
    Q_EMIT readable();
}

LinuxDatagramSocket::~LinuxDatagramSocket() {
    _notifier.setEnabled(false);
    ::close(_descriptor);
}

void LinuxDatagramSocket::sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    bool isIpv4 = false;
    const quint32 ipv4 = to.toIPv4Address(&isIpv4);
    if (!isIpv4)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ipv4);
    (void)::sendto(_descriptor, datagram.constData(), static_cast<std::size_t>(datagram.size()),
                   MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

void LinuxDatagramSocket::receiveAll(const Take& take) {
    std::array<mmsghdr, kBatch> messages{};
    std::array<iovec, kBatch> pieces{};
    std::array<sockaddr_in, kBatch> senders{};
    for (;;) {
        for (int i = 0; i < kBatch; ++i) {
            pieces[i] = {_buffers.get() + i * kLargest, kLargest};
            messages[i].msg_hdr = {};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int count = ::recvmmsg(_descriptor, messages.data(), kBatch, MSG_DONTWAIT, nullptr);
        if (count < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                Q_EMIT failed();
            return;
        }
        _readSinceAnnounced += count;
        _countRate(count);
        for (int i = 0; i < count; ++i) {
            const QHostAddress sender(ntohl(senders[i].sin_addr.s_addr));
            const QByteArrayView datagram(_buffers.get() + i * kLargest, messages[i].msg_len);
            if (!take(datagram, sender))
                return;
        }
        if (count < kBatch)
            return;
    }
}

std::unique_ptr<DatagramSocket> bindDatagramSocket(quint16 port) {
    return LinuxDatagramSocket::bind(port);
}

} // namespace velmora
