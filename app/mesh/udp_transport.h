#pragma once

#include "core/timer_clock.h"
#include "mesh/mesh_log.h"
#include "mesh/mesh_transport.h"
#include "mesh/replay_filter.h"
#include "security/facility_key.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class DatagramSocket;

// Carries sealed mesh messages as UDP datagrams: broadcast to every local IPv4 network, to the
// extra targets and to devices that asked for unicast. Heals itself: any socket failure leads
// to a fresh bind 2 s later, for as long as the transport lives. A sealed message is taken
// once: its copies (through other targets, or replayed) are dropped while it is fresh.
class UdpTransport : public MeshTransport {
    Q_OBJECT
public:
    using KeySource = std::function<const std::optional<FacilityKey>&()>;

    UdpTransport(int port, QStringList extraTargets, KeySource currentKey, Clock& clock,
                 QObject* parent = nullptr);
    ~UdpTransport() override;

    // Binds (the first attempt), builds the target list, then refreshes it every 30 s.
    QCoro::Task<> start() override;
    // Seals once and sends to every destination; never fails, drops the message while unbound.
    void send(const Msg& msg) override;
    // Stops for good: no rebind, no refresh, and `finished` is emitted.
    QCoro::Task<> close() override;

    int port() const { return _port; }
    bool isBound() const override { return _socket != nullptr; }
    const QList<QHostAddress>& targets() const { return _targets; }

Q_SIGNALS:
    // The incoming stream has ended.
    void finished();

private:
    void _bind();
    void _rebind();
    void _receive();
    QCoro::Task<> _refreshTargets();

    const int _port;
    const QStringList _extraTargets;
    const KeySource _currentKey;
    Clock& _clock;
    std::unique_ptr<DatagramSocket> _socket;
    bool _closed = false;
    QList<QHostAddress> _targets;
    QHash<QString, QDateTime> _unicast; // sender address -> last message asking for unicast
    QStringList _unicastOrder;          // first-added order of _unicast
    ReplayFilter _replays;
    DropLog _drops;
    std::unique_ptr<PendingTimer> _rebindTimer;
    std::unique_ptr<PendingTimer> _refreshTimer;
};

} // namespace velmora
