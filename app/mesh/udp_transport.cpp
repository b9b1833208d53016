/*
 * Carries messages between the mesh and one UDP socket. Received datagrams are opened with the
 * current key, pass the replay filter and leave through incoming; a message to send is sealed once
 * and goes to the broadcast and extra targets plus the addresses that lately asked for unicast.
 * start() binds before it resolves the targets, so until that ends send() reaches only those
 * addresses. A failed bind or socket leads to a new bind after a delay, and _closed stops
 * rebinding and any coroutine that resumes late.
 */
#include "mesh/udp_transport.h"

#include "mesh/broadcast_targets.h"
#include "mesh/datagram_intake.h"
#include "mesh/datagram_socket.h"

#include <QPointer>

#include <array>
#include <charconv>

namespace velmora {

namespace {
using namespace std::chrono_literals;
constexpr auto kRebindDelay = 2s;
constexpr auto kRefreshPeriod = 30s;
constexpr qint64 kUnicastWindowMs = 15'000;

// The sender as text, for every datagram: an IPv4 address is written in one go, where
// QHostAddress::toString builds it number by number.
QString textOf(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (!isIpv4)
        return address.toString();
    std::array<char, 16> text{}; // "255.255.255.255" and room to spare
    char* end = text.data();
    char* const last = text.data() + text.size();
    for (int shift = 24; shift >= 0; shift -= 8) {
        end = std::to_chars(end, last, (ipv4 >> shift) & 0xFF).ptr;
        if (shift > 0 && end != last)
            *end++ = '.';
    }
    return QString::fromLatin1(text.data(), end - text.data());
}
} // namespace

UdpTransport::UdpTransport(int port, QStringList extraTargets, KeySource currentKey, Clock& clock,
                           QObject* parent)
    : MeshTransport(parent), _port(port), _extraTargets(std::move(extraTargets)),
      _currentKey(std::move(currentKey)), _clock(clock) {}

// Defined here because the header only forward-declares DatagramSocket, and the unique_ptr needs
// the complete type to delete it.
UdpTransport::~UdpTransport() = default;

QCoro::Task<> UdpTransport::start() {
    _bind();
    QPointer<UdpTransport> self(this);
    co_await _refreshTargets();
    // The transport may be destroyed or closed during the wait, so self is tested before any
    // member. A timer created after close() would have nothing left to reset it.
    if (!self || _closed)
        co_return;
    _refreshTimer = _clock.every(kRefreshPeriod, [this] { _refreshTargets(); });
}

void UdpTransport::_bind() {
    if (_closed)
        return;
    _rebindTimer.reset();
    _socket = bindDatagramSocket(static_cast<quint16>(_port));
    if (!_socket) {
        _rebind();
        return;
    }
    connect(_socket.get(), &DatagramSocket::readable, this, &UdpTransport::_receive);
    connect(_socket.get(), &DatagramSocket::failed, this, &UdpTransport::_rebind);
}

void UdpTransport::_rebind() {
    if (_socket) {
        // The socket may be the sender of the signal that brought us here.
        _socket->disconnect(this);
        // release() empties _socket at once, so isBound() turns false, send() drops messages and a
        // running _receive() loop ends, while the object itself lives on until the event loop
        // deletes it.
        _socket.release()->deleteLater();
    }
    if (_closed)
        return;
    _rebindTimer = _clock.after(kRebindDelay, [this] { _bind(); });
}

void UdpTransport::_receive() {
    QPointer<UdpTransport> self(this);
    DatagramSocket* const socket = _socket.get();
    socket->receiveWaiting([&](QByteArrayView datagram, const QHostAddress& sender) {
        // Asked for each datagram, since a listener may change the key between two of them.
        // Without a key the datagram is consumed and dropped, and reading goes on.
        const auto& key = _currentKey();
        if (!key)
            return true;
        DroppedDatagram why{};
        std::optional<SealedMsg> sealed = openMeshDatagram(*key, datagram, &why);
        if (!sealed) {
            _drops.dropped(why, _clock.now());
            return true;
        }
        const QDateTime now = _clock.now();
        // Each broadcast arrives once per target that reaches this device: one is enough. A
        // copy is the normal case, so it is not warned about.
        if (!_replays.firstSight(sealed->nonce, sealed->sealedAt, now))
            return true;
        const QString from = textOf(sender);
        if (sealed->msg.wantsUnicast) {
            // A repeated request only renews the time; the address keeps its place in the order
            // and is listed once.
            if (!_unicast.contains(from))
                _unicastOrder.append(from);
            _unicast.insert(from, now);
        }
        Q_EMIT incoming(Incoming{std::move(sealed->msg), from, false, std::move(sealed->sealedAt)});
        // A listener may close or replace this transport, or its socket; reading then stops.
        return self && _socket.get() == socket;
    });
}

void UdpTransport::send(const Msg& msg) {
    const auto& key = _currentKey();
    if (!_socket || !key)
        return;
    const QDateTime now = _clock.now();
    // One seal for all destinations gives every copy the same nonce, by which a receiver's replay
    // filter recognises the copies.
    const QByteArray datagram = key->seal(msg.encode(), now);

    for (auto it = _unicastOrder.begin(); it != _unicastOrder.end();) {
        // A request stays valid up to and including 15,000 ms and goes at 15,001. The hash entry
        // is removed first, while the iterator still points at its key.
        if (_unicast.value(*it).msecsTo(now) > kUnicastWindowMs) {
            _unicast.remove(*it);
            it = _unicastOrder.erase(it);
        } else {
            ++it;
        }
    }
    QList<QHostAddress> destinations = _targets;
    for (const QString& address : std::as_const(_unicastOrder)) {
        const QHostAddress unicast(address);
        if (!destinations.contains(unicast))
            destinations.append(unicast);
    }

    for (const QHostAddress& destination : std::as_const(destinations))
        _socket->sendTo(datagram, destination, static_cast<quint16>(_port));
}

QCoro::Task<> UdpTransport::close() {
    _closed = true;
    _refreshTimer.reset();
    _rebindTimer.reset();
    if (_socket) {
        _socket->disconnect(this);
        _socket.reset();
    }
    Q_EMIT finished();
    co_return;
}

QCoro::Task<> UdpTransport::_refreshTargets() {
    QList<QHostAddress> targets;
    for (const QString& text : broadcastTargets(localIpv4Addresses()))
        targets.append(QHostAddress(text));
    QPointer<UdpTransport> self(this);
    targets.append(co_await resolveTargets(_extraTargets));
    if (!self || _closed)
        co_return;
    // Replaced only once resolving is done, so send() keeps using the previous list during the
    // wait.
    _targets = std::move(targets);
}

} // namespace velmora
