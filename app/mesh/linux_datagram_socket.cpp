#include "mesh/linux_datagram_socket.h"

#include <QPointer>

#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
// A flood fills the queue in a few milliseconds (the kernel's default of 212,992 bytes holds
// about a hundred datagrams of 1472 bytes): a timed read then comes when the queue would be a
// quarter full at the rate just seen, however short that is, down to a millisecond.
constexpr double kFillAtRead = 0.25;
constexpr qint64 kShortestPaceMs = 1;
// Asked for, and granted up to the system's limit (net.core.rmem_max), doubled by the kernel.
constexpr int kReceiveBuffer = 4 << 20;
// One read's share of the event loop: about a millisecond, even when every datagram is junk.
constexpr int kMostPerRead = 256;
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
    // A larger queue is welcome but not needed: the pace follows whatever the kernel grants.
    (void)::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<LinuxDatagramSocket>(new LinuxDatagramSocket(descriptor));
}

LinuxDatagramSocket::LinuxDatagramSocket(int descriptor)
    : _descriptor(descriptor), _notifier(descriptor, QSocketNotifier::Read), _paceMs(kPaceMs),
      _buffers(std::make_unique_for_overwrite<char[]>(kBatch * kLargest)) {
    _pace.setSingleShot(true);
    _pace.setTimerType(Qt::PreciseTimer);
    connect(&_notifier, &QSocketNotifier::activated, this, &LinuxDatagramSocket::_waiting);
    connect(&_pace, &QTimer::timeout, this, &LinuxDatagramSocket::_paced);
}

void LinuxDatagramSocket::_waiting() {
    const qint64 since = _sinceAnnounced.isValid() ? _sinceAnnounced.elapsed() : _paceMs;
    if (_streaming && since < _paceMs && !_more) {
        // A stream: stop listening and read on the timer instead.
        _notifier.setEnabled(false);
        _pace.start(static_cast<int>(_paceMs - since));
        return;
    }
    _announce();
}

void LinuxDatagramSocket::_paced() {
    // How full the queue grew since the last read sets the time until the next one.
    const qint64 since = _sinceAnnounced.isValid() ? _sinceAnnounced.elapsed() : _paceMs;
    const double fill = _queueFill();
    if (fill > 0)
        _paceMs = std::clamp(static_cast<qint64>(static_cast<double>(since) * kFillAtRead / fill),
                             kShortestPaceMs, kPaceMs);
    else
        _paceMs = kPaceMs;
    QPointer<LinuxDatagramSocket> self(this);
    _announce();
    if (!self)
        return; // a listener let the socket go
    if (_readSinceAnnounced == 0)
        _notifier.setEnabled(true); // the stream has dried up
    else
        _pace.start(_more ? 0 : static_cast<int>(_paceMs));
}

double LinuxDatagramSocket::_queueFill() const {
    std::array<quint32, SK_MEMINFO_VARS> memory{};
    socklen_t size = sizeof memory;
    if (::getsockopt(_descriptor, SOL_SOCKET, SO_MEMINFO, memory.data(), &size) != 0 ||
        memory[SK_MEMINFO_RCVBUF] == 0)
        return 1; // unknown: read again soon
    return static_cast<double>(memory[SK_MEMINFO_RMEM_ALLOC]) / memory[SK_MEMINFO_RCVBUF];
}

void LinuxDatagramSocket::_countRate(int read) {
    if (!_rateWindow.isValid())
        _rateWindow.start();
    _readInWindow += read;
    if (_rateWindow.hasExpired(kRateWindowMs)) {
        // Compares by cross-multiplying, with the real window length: 30 datagrams in 120 ms give
        // 3000 against 2400, a stream; one after 10 s gives 100 against 200,000, none.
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
    // The notifier must stop watching before the descriptor is closed, as the number may be given
    // to another file.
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

void LinuxDatagramSocket::receiveWaiting(const Take& take) {
    std::array<mmsghdr, kBatch> messages{};
    std::array<iovec, kBatch> pieces{};
    std::array<sockaddr_in, kBatch> senders{};
    _more = false;
    for (int read = 0;; read += kBatch) {
        if (read >= kMostPerRead) {
            // The rest waits for the next turn: the notifier, or the timer at once.
            _more = true;
            return;
        }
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
