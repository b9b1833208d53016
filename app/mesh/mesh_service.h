#pragma once

#include "core/timer_clock.h"
#include "mesh/active_alarm.h"
#include "mesh/alarm_output.h"
#include "mesh/clock_warning.h"
#include "mesh/incoming.h"
#include "mesh/mesh_log.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_transport.h"
#include "mesh/peer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AlarmHistory;
class Settings;

// The last alarm that ended here by a clear: who cleared it and when this device learned it.
struct ClearNotice {
    QString alarmId;
    QString by;
    QDateTime at;
};

// Decides what an alarm is on this device: keeps the peers, the active and recently cleared
// alarms, raises, clears and mutes on command, handles every received message, and once a
// second repeats what must be repeated. `changed` follows every change of what it shows.
class MeshService : public QObject {
    Q_OBJECT
public:
    using TransportFactory = std::function<std::unique_ptr<MeshTransport>()>;

    MeshService(AlarmHistory& history, AlarmOutput& output, MeshRelayLink& relay,
                Settings& settings, TransportFactory makeTransport, Clock& clock,
                QObject* parent = nullptr);
    ~MeshService() override;

    // Binds the transport, sends the first hello, subscribes to the relay, starts the timers.
    // Only the first call does anything.
    QCoro::Task<> start();
    ActiveAlarm raiseAlarm();
    void clearAlarm(const QString& alarmId);
    void muteHere(const QString& alarmId);
    // Replaces the transport, so that a changed port or target list takes effect. A change of
    // the settings does it by itself when the port or the targets differ from the running ones.
    QCoro::Task<> restartTransport();
    // Drops everything learned about the previous facility. A change of the settings does it by
    // itself when the facility code differs from the one the mesh runs with.
    void forgetFacility();
    void handle(const Incoming& incoming);

    // Newest `raisedAt` first.
    QList<ActiveAlarm> alarms() const;
    std::optional<ActiveAlarm> alarm(const QString& alarmId) const;
    // Every peer heard, in order of first appearance.
    QList<Peer> peers() const;
    // Peers heard less than 7 s ago, by lower-cased name.
    QList<Peer> onlinePeers() const;
    std::optional<Peer> peer(const QString& deviceId) const;
    bool isOnline(const Peer& peer) const;
    // The relay's devices that are not online here, reachable ones first, then by name.
    QList<RemoteDevice> remoteDevices() const;
    int remoteReachable() const;
    bool clockWarning() const;
    // The name of the device that cleared the alarm, while this device remembers the clear.
    std::optional<QString> clearedBy(const QString& alarmId) const;
    // The clear that ended an active alarm here less than 10 s ago, the latest one.
    std::optional<ClearNotice> recentClear() const;
    AlarmHistory& history() const { return _history; }
    bool started() const { return _started; }
    const MeshTransport* transport() const { return _transport.get(); }

Q_SIGNALS:
    void changed();

private:
    struct Burst;

    Msg _message(MsgType type, const QString& alarmId = {}) const;
    Msg _alarmMessage(const ActiveAlarm& alarm) const;
    void _send(const Msg& msg);
    void _sendBurst(const Msg& msg, int copies);
    QCoro::Task<> _startTransport();
    // Brings what runs in line with what is stored: the facility, then the transport.
    void _followSettings();
    void _handleAlarm(const Incoming& in, const QString& alarmId, bool& changed);
    void _handleAck(const Incoming& in, const QString& alarmId, bool& changed);
    void _handleClear(const Incoming& in, const QString& alarmId, bool& changed);
    void _tick();
    void _syncOutput();
    void _expectOnlineDevices(ActiveAlarm& alarm) const;
    QString _ownGroupId() const;

    AlarmHistory& _history;
    AlarmOutput& _output;
    MeshRelayLink& _relay;
    Settings& _settings;
    const TransportFactory _makeTransport;
    Clock& _clock;

    std::unique_ptr<MeshTransport> _transport;
    quint64 _transportGeneration = 0;
    // What the running transport was made with, and the facility the mesh's state belongs to.
    int _transportPort = 0;
    QStringList _transportTargets;
    QString _facilityCode;
    QHash<QString, Peer> _peers;
    QStringList _peerOrder;
    QHash<QString, ActiveAlarm> _active;
    QStringList _activeOrder; // insertion order of _active
    QHash<QString, QDateTime> _cleared;
    QHash<QString, QString> _clearedBy;
    QHash<QString, QDateTime> _clearResent;
    std::optional<QString> _playingId;
    bool _outputShown = false; // the output holds the alarm screen, sounding or silenced
    std::optional<ClearNotice> _lastClear;
    ClockWarning _clockWarning;
    DropLog _drops;
    bool _started = false;
    std::unique_ptr<PendingTimer> _helloTimer;
    std::unique_ptr<PendingTimer> _tickTimer;
    std::vector<std::unique_ptr<Burst>> _bursts;
};

} // namespace velmora
