/*
 * Keeps one device's view of its facility's alarms and makes it agree with the other devices.
 * Messages from the transport and the relay meet in `handle`, which refuses foreign, own and stale
 * ones, notes the sender as a peer if heard locally, and passes alarms, acks and clears to their
 * handlers. Commands and handlers change the same active and cleared tables, and `_syncOutput`
 * then works out from them what the alarm output should do. A tick each second repeats alarms
 * nobody has repeated lately and prunes old clears. `_active` and `_activeOrder` must hold the
 * same ids.
 */
#include "mesh/mesh_service.h"

#include "history/alarm_history.h"
#include "mesh/freshness.h"
#include "mesh/recent_clears.h"
#include "settings/settings.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr auto kHelloPeriod = 2s;
constexpr auto kTickPeriod = 1s;
constexpr auto kBurstSpacing = 200ms;
// The first copy goes out at once and the rest 200 ms apart, so a raise is repeated until 1.8 s
// after the command and a clear until 0.8 s.
constexpr int kRaiseBurst = 10;
constexpr int kClearBurst = 5;

// A peer that sends a hello every 2 s stays online when two in a row are lost, since the one at 6
// s still arrives in time; a third loss takes it offline at 7 s.
constexpr qint64 kOnlineWindowMs = 7'000;
constexpr qint64 kRepeatGapMs = 3'000;
// Timers and the wall clock drift apart by a few milliseconds; a repeat due at this tick must
// not slip to the next one (a whole second later) for that.
constexpr qint64 kTickSlackMs = 50;
constexpr qint64 kAckGapMs = 2'000;
constexpr qint64 kClearAnswerGapMs = 2'000;
// As long as the relay may still hand back a sealed message of the alarm.
constexpr qint64 kClearedMemoryMs = kRelayToleranceMs;
constexpr qint64 kClearNoticeMs = 10'000;

bool byLowerName(const QString& a, const QString& b) {
    return a.toLower() < b.toLower();
}

} // namespace

// A message still being repeated. Its timer holds a plain pointer to it, so each burst lives in
// its own allocation and does not move when `_bursts` grows.
struct MeshService::Burst {
    Msg msg;
    int left;
    std::unique_ptr<PendingTimer> timer;
};

MeshService::MeshService(AlarmHistory& history, AlarmOutput& output, MeshRelayLink& relay,
                         Settings& settings, TransportFactory makeTransport, Clock& clock,
                         QObject* parent)
    : QObject(parent), _history(history), _output(output), _relay(relay), _settings(settings),
      _makeTransport(std::move(makeTransport)), _clock(clock), _transportPort(settings.port()),
      _transportTargets(settings.extraTargets()), _facilityCode(settings.code()) {
    // The clears of before a restart still hold: an alarm cleared then must not sound again.
    for (const RecentClear& clear :
         recentClears(_history.entries(), _clock.now(), kClearedMemoryMs)) {
        // The time of the clear itself is kept, so the memory runs out counted from the clear and
        // not from the restart.
        _cleared.insert(clear.alarmId, clear.at);
        _clearedBy.insert(clear.alarmId, clear.by);
    }
    connect(&_settings, &Settings::changed, this, &MeshService::_followSettings);
}

// Defined here because destroying `_bursts` needs the complete Burst type, which the header only
// declares.
MeshService::~MeshService() = default;

QCoro::Task<> MeshService::start() {
    if (_started)
        co_return;
    // Set before the first await, so a second call made while the transport is still binding
    // returns instead of starting another one.
    _started = true;
    co_await _startTransport();
    connect(&_relay, &MeshRelayLink::incoming, this, &MeshService::handle);
    _helloTimer = _clock.every(kHelloPeriod, [this] { _send(_message(MsgType::hello)); });
    _tickTimer = _clock.every(kTickPeriod, [this] { _tick(); });
    Q_EMIT changed();
}

QCoro::Task<> MeshService::restartTransport() {
    // Moving the transport out leaves `_transport` null, so whatever is sent during the close is
    // dropped by `_send`. The old one is disconnected first, so nothing it still delivers reaches
    // `handle`.
    if (std::unique_ptr<MeshTransport> old = std::move(_transport)) {
        old->disconnect(this);
        co_await old->close();
    }
    co_await _startTransport();
}

QCoro::Task<> MeshService::_startTransport() {
    const quint64 generation = ++_transportGeneration;
    // Recorded before the await: a settings change that comes in while the transport binds is
    // compared with these values and restarts it only if they differ.
    _transportPort = _settings.port();
    _transportTargets = _settings.extraTargets();
    _transport = _makeTransport();
    // Connected before the start, so a message that arrives as soon as the port is bound is not
    // missed.
    connect(_transport.get(), &MeshTransport::incoming, this, &MeshService::handle);
    co_await _transport->start();
    // A restart while this one bound has already replaced it and sent its own hello.
    if (generation == _transportGeneration)
        _send(_message(MsgType::hello));
}

void MeshService::_followSettings() {
    if (_settings.code() != _facilityCode) {
        _facilityCode = _settings.code();
        forgetFacility();
    }
    // This slot cannot await, so the restart goes on after it returns, and nothing is left to do
    // when it ends.
    if (_settings.port() != _transportPort || _settings.extraTargets() != _transportTargets)
        QCoro::connect(restartTransport(), this, [] {});
}

QString MeshService::_ownGroupId() const {
    // Read from the settings at each call, so a new key counts from the next message sent or
    // received.
    const auto& key = _settings.facilityKey();
    return key ? key->groupId() : QString();
}

// The sender fields describe this device even when the message is about another device's alarm. A
// hello carries no alarm id, so the argument is ignored for it.
Msg MeshService::_message(MsgType type, const QString& alarmId) const {
    Msg msg;
    msg.type = type;
    msg.groupId = _ownGroupId();
    msg.senderId = _settings.deviceId();
    msg.senderName = _settings.name();
    msg.senderLocation = _settings.location();
    msg.senderRole = DeviceRole::desktop;
    if (type != MsgType::hello)
        msg.alarmId = alarmId;
    return msg;
}

// Sender and origin are kept apart: any device may repeat the alarm under its own sender id, and
// receivers still learn who raised it.
Msg MeshService::_alarmMessage(const ActiveAlarm& alarm) const {
    Msg msg = _message(MsgType::alarm, alarm.id);
    msg.originId = alarm.originId;
    msg.originName = alarm.originName;
    msg.originLocation = alarm.originLocation;
    msg.drill = alarm.drill;
    return msg;
}

void MeshService::_send(const Msg& msg) {
    if (_transport)
        _transport->send(msg);
}

// Sends one copy now and leaves the others to a timer. With 10 copies, `left` starts at 9 and the
// timer cancels itself when it reaches 0.
void MeshService::_sendBurst(const Msg& msg, int copies) {
    std::erase_if(_bursts, [](const auto& burst) { return burst->left == 0; });
    _send(msg);
    if (copies <= 1)
        return;
    auto burst = std::make_unique<Burst>(Burst{msg, copies - 1, nullptr});
    Burst* raw = burst.get();
    // Finished bursts are swept at the next burst, never inside their own timer.
    raw->timer = _clock.every(kBurstSpacing, [this, raw] {
        _send(raw->msg);
        if (--raw->left == 0)
            raw->timer->cancel();
    });
    _bursts.push_back(std::move(burst));
}

ActiveAlarm MeshService::raiseAlarm() {
    const QDateTime now = _clock.now();
    ActiveAlarm alarm;
    // The device id keeps ids of different devices apart, and the milliseconds those of one
    // device. Two raises within the same millisecond share an id, which is why the order list is
    // checked before appending.
    alarm.id = _settings.deviceId() + QLatin1Char('-') + QString::number(now.toMSecsSinceEpoch());
    alarm.originId = _settings.deviceId();
    alarm.originName = _settings.name();
    alarm.originLocation = _settings.location();
    alarm.drill = _settings.drill();
    alarm.mine = true;
    alarm.raisedAt = now;
    // Counts as heard now, so the tick leaves the first repeat until the gap has passed; the burst
    // covers the time before.
    alarm.lastHeard = now;
    // Taken at the moment of the raise: these are the devices whose acks are awaited. One that
    // acks without being listed is added by `_handleAck`.
    _expectOnlineDevices(alarm);
    if (!_active.contains(alarm.id))
        _activeOrder.append(alarm.id);
    _active.insert(alarm.id, alarm);
    _history.raised(now, alarm.drill, alarm.id, alarm.originLocation, true, alarm.originName);

    const Msg msg = _alarmMessage(alarm);
    _sendBurst(msg, kRaiseBurst);
    _relay.forward(msg);
    // A device never sounds its own alarm: the output is left alone.
    Q_EMIT changed();
    return alarm;
}

void MeshService::clearAlarm(const QString& alarmId) {
    if (alarmId.isEmpty())
        return; // no receiver would accept a clear without an alarm id
    const QDateTime now = _clock.now();
    const QString name = _settings.name();
    // An id that is not active here is still remembered, recorded and broadcast, but only the end
    // of an active alarm gives a notice.
    if (_active.remove(alarmId))
        _lastClear = ClearNotice{alarmId, name, now};
    _activeOrder.removeOne(alarmId);
    // From here on `_handleAlarm` answers repeats of this alarm with a clear instead of making it
    // active again.
    _cleared.insert(alarmId, now);
    _clearedBy.insert(alarmId, name);
    _history.cleared(alarmId, name, now);

    const Msg msg = _message(MsgType::clear, alarmId);
    _sendBurst(msg, kClearBurst);
    _relay.forward(msg, name);
    _syncOutput();
    Q_EMIT changed();
}

// Silences this device only. No message is sent, and the alarm stays active, so it is still
// repeated and acknowledged from here.
void MeshService::muteHere(const QString& alarmId) {
    const auto it = _active.find(alarmId);
    if (it == _active.end())
        return;
    it->muted = true;
    _syncOutput();
    Q_EMIT changed();
}

void MeshService::forgetFacility() {
    _peers.clear();
    _peerOrder.clear();
    _active.clear();
    _activeOrder.clear();
    _cleared.clear();
    _clearedBy.clear();
    _clearResent.clear();
    _clockWarning.clear();
    _lastClear.reset();
    // With no active alarm left, this stops the output if it was still showing one. The history is
    // not touched.
    _syncOutput();
    Q_EMIT changed();
}

void MeshService::handle(const Incoming& in) {
    const Msg& msg = in.msg;
    if (msg.groupId != _ownGroupId())
        return;
    if (msg.senderId == _settings.deviceId())
        return; // our own broadcasts come back
    if (in.viaRelay && !_started)
        return;

    const QDateTime now = _clock.now();
    // Checked after the group and the sender, so only messages of other devices in this facility
    // count as stale drops or feed the clock warning. A stale message does not renew the sender's
    // `lastSeen` either.
    if (!isFresh(in.sealedAt, now, in.viaRelay)) {
        _drops.dropped(DroppedDatagram::stale, now);
        if (!in.viaRelay && _clockWarning.refused(msg.senderId, now, _peers))
            Q_EMIT changed();
        return;
    }

    bool changed = false;
    // Only a message heard locally makes its sender a peer. A device known through the relay alone
    // stays in `remoteDevices`.
    if (!in.viaRelay) {
        auto it = _peers.find(msg.senderId);
        if (it == _peers.end()) {
            Peer peer;
            peer.id = msg.senderId;
            it = _peers.insert(msg.senderId, peer);
            _peerOrder.append(msg.senderId);
        }
        if (it->lastSeen.msecsTo(now) >= kOnlineWindowMs)
            changed = true; // first heard, or back online
        // A new name, location or role does not set `changed` by itself; the signal at the end of
        // the next tick announces it. `lastSeen` must be overwritten after the comparison above,
        // or no return would be noticed.
        it->name = msg.senderName;
        it->location = msg.senderLocation;
        it->role = msg.senderRole;
        it->lastSeen = now;
    }

    switch (msg.type) {
    case MsgType::hello:
        break;
    // The id is dereferenced unchecked here and below. Msg::decode refuses an alarm, ack or clear
    // without one, and any other caller of `handle` must keep that rule.
    case MsgType::alarm:
        _handleAlarm(in, *msg.alarmId, changed);
        break;
    case MsgType::ack:
        _handleAck(in, *msg.alarmId, changed);
        break;
    case MsgType::clear:
        _handleClear(in, *msg.alarmId, changed);
        break;
    }
    if (changed)
        Q_EMIT this->changed();
}

// A remembered clear wins over any alarm message with the same id. Otherwise the first message
// makes the alarm active, and every later one only renews `lastHeard` and perhaps sends an ack.
void MeshService::_handleAlarm(const Incoming& in, const QString& alarmId, bool& changed) {
    const Msg& msg = in.msg;
    const QDateTime now = _clock.now();
    if (_cleared.contains(alarmId)) {
        // The sender missed the clear: answer it, at most every 2 s.
        const auto resent = _clearResent.constFind(alarmId);
        if (resent == _clearResent.cend() || resent->msecsTo(now) >= kClearAnswerGapMs) {
            _clearResent.insert(alarmId, now);
            _send(_message(MsgType::clear, alarmId));
        }
        return;
    }

    if (!_active.contains(alarmId)) {
        ActiveAlarm alarm;
        alarm.id = alarmId;
        // Without origin fields the sender is taken as the one who raised the alarm.
        alarm.originId = msg.originId.value_or(msg.senderId);
        alarm.originName = msg.originName.value_or(msg.senderName);
        alarm.originLocation = msg.originLocation.value_or(msg.senderLocation);
        alarm.drill = msg.drill;
        // True when this device lost its own alarm, say by a restart, and hears it repeated by
        // others. It becomes active again but does not sound here.
        alarm.mine = alarm.originId == _settings.deviceId();
        alarm.raisedAt = now;
        if (alarm.mine)
            _expectOnlineDevices(alarm);
        _active.insert(alarmId, alarm);
        _activeOrder.append(alarmId);
        _history.raised(now, alarm.drill, alarmId, alarm.originLocation, alarm.mine,
                        alarm.originName);
        _syncOutput();
        // An alarm from the relay is marked so that it is not posted back; one heard locally is
        // passed on, which carries it to devices outside this network.
        if (in.viaRelay)
            _relay.seen(MsgType::alarm, alarmId);
        else
            _relay.forward(_alarmMessage(alarm));
        if (!alarm.mine)
            _relay.forward(_message(MsgType::ack, alarmId));
        changed = true;
    }

    ActiveAlarm& alarm = _active[alarmId];
    alarm.lastHeard = now;
    // Copies of a burst lie within 1.8 s and so get at most one ack, while repeats 3 s apart are
    // each answered, which makes up for a lost ack.
    if (!alarm.mine && alarm.lastAckSent.msecsTo(now) >= kAckGapMs) {
        alarm.lastAckSent = now;
        _send(_message(MsgType::ack, alarmId));
    }
}

void MeshService::_handleAck(const Incoming& in, const QString& alarmId, bool& changed) {
    const Msg& msg = in.msg;
    const auto it = _active.find(alarmId);
    if (it != _active.end()) {
        it->ackNames.insert(msg.senderId, msg.senderName);
        // A device that was not online at the raise joins the expected ones when it acks, so the
        // acked devices stay a subset of the expected.
        it->expected.insert(msg.senderId, msg.senderName);
        if (!it->ackedBy.contains(msg.senderId)) {
            it->ackedBy.insert(msg.senderId);
            changed = true;
        }
    }
    // Outside the check on purpose of the record: an ack that arrives after the alarm has ended
    // here still reaches the history.
    _history.acked(alarmId, msg.senderName);
}

void MeshService::_handleClear(const Incoming& in, const QString& alarmId, bool& changed) {
    const Msg& msg = in.msg;
    const QDateTime now = _clock.now();
    const bool known = _cleared.contains(alarmId);
    // Remembered even if the alarm was never heard here, so an alarm copy that arrives after its
    // clear stays silent. Each further clear renews the time and so the memory.
    _cleared.insert(alarmId, now);
    // The first name heard is kept; later copies, which may come from devices answering a repeated
    // alarm, do not replace it.
    if (!known) {
        _clearedBy.insert(alarmId, msg.senderName);
        if (in.viaRelay)
            _relay.seen(MsgType::clear, alarmId);
        else
            _relay.forward(_message(MsgType::clear, alarmId), msg.senderName);
    }
    _history.cleared(alarmId, msg.senderName, now);
    if (_active.remove(alarmId)) {
        _lastClear = ClearNotice{alarmId, _clearedBy.value(alarmId), now};
        _activeOrder.removeOne(alarmId);
        _syncOutput();
        changed = true;
    }
}

void MeshService::_tick() {
    const QDateTime now = _clock.now();
    // The loop must not change `_activeOrder`, and each id in it must exist in `_active`, since
    // the lookup below would otherwise insert an empty alarm.
    for (const QString& id : std::as_const(_activeOrder)) {
        ActiveAlarm& alarm = _active[id];
        // Whoever repeats first resets everybody's gap, so traffic does not grow with devices.
        if (alarm.lastHeard.msecsTo(now) >= kRepeatGapMs - kTickSlackMs) {
            alarm.lastHeard = now;
            _send(_alarmMessage(alarm));
        }
        // Relies on `forward` posting each type and alarm id once; otherwise every tick would post
        // them anew.
        _relay.forward(_alarmMessage(alarm));
        if (!alarm.mine)
            _relay.forward(_message(MsgType::ack, id));
    }
    for (auto it = _cleared.cbegin(); it != _cleared.cend(); ++it)
        _relay.forward(_message(MsgType::clear, it.key()), _clearedBy.value(it.key()));

    _cleared.removeIf(
        [&](const auto& entry) { return entry.value().msecsTo(now) > kClearedMemoryMs; });
    // Must follow the pruning of `_cleared`, which decides what names are kept.
    _clearedBy.removeIf([&](const auto& entry) { return !_cleared.contains(entry.key()); });
    _clearResent.removeIf(
        [&](const auto& entry) { return entry.value().msecsTo(now) > kClearedMemoryMs; });
    _clockWarning.prune(now);
    // Emitted even if no message came, because peers go offline and the clear notice runs out by
    // the passing of time alone.
    Q_EMIT changed();
}

// Acts only on a difference from what is playing, so it may be called after any change. With
// incoming alarms A and a newer B, B plays; muting B starts A, muting A silences the output, and
// clearing both stops it.
void MeshService::_syncOutput() {
    const QList<ActiveAlarm> newestFirst = alarms();
    const auto audible = std::find_if(newestFirst.cbegin(), newestFirst.cend(),
                                      [](const ActiveAlarm& a) { return !a.mine && !a.muted; });
    const bool incoming = std::any_of(newestFirst.cbegin(), newestFirst.cend(),
                                      [](const ActiveAlarm& a) { return !a.mine; });
    if (audible != newestFirst.cend()) {
        if (_playingId != audible->id) {
            _playingId = audible->id;
            _outputShown = true;
            _output.start(*audible); // not awaited: the host call goes out on its own
        }
    } else if (incoming) {
        // Muted, not ended: the alarm screen stays in front until the clear.
        if (_playingId) {
            _playingId.reset();
            _output.silence();
        }
    } else if (_outputShown) {
        _playingId.reset();
        _outputShown = false;
        _output.stop();
    }
}

void MeshService::_expectOnlineDevices(ActiveAlarm& alarm) const {
    for (const Peer& peer : onlinePeers())
        alarm.expected.insert(peer.id, peer.name);
    for (const RemoteDevice& device : remoteDevices()) {
        if (device.reachable() && !alarm.expected.contains(device.id))
            alarm.expected.insert(device.id, device.name);
    }
}

QList<ActiveAlarm> MeshService::alarms() const {
    QList<ActiveAlarm> list;
    list.reserve(_activeOrder.size());
    for (const QString& id : _activeOrder)
        list.append(_active.value(id));
    std::stable_sort(list.begin(), list.end(), [](const ActiveAlarm& a, const ActiveAlarm& b) {
        // Alarms raised at the same moment keep the order in which they became active, because the
        // sort is stable.
        return a.raisedAt > b.raisedAt;
    });
    return list;
}

std::optional<ActiveAlarm> MeshService::alarm(const QString& alarmId) const {
    const auto it = _active.constFind(alarmId);
    if (it == _active.cend())
        return std::nullopt;
    return *it;
}

QList<Peer> MeshService::peers() const {
    QList<Peer> list;
    list.reserve(_peerOrder.size());
    for (const QString& id : _peerOrder)
        list.append(_peers.value(id));
    return list;
}

bool MeshService::isOnline(const Peer& peer) const {
    // The exact opposite of the test in `handle`: at 7000 ms a peer is offline here, and its next
    // message counts as a return there.
    return peer.lastSeen.msecsTo(_clock.now()) < kOnlineWindowMs;
}

QList<Peer> MeshService::onlinePeers() const {
    // Each name is lowered once, not at every comparison: a large facility sorts a thousand.
    struct Named {
        QString lowerName;
        const Peer* peer;
    };
    std::vector<Named> online;
    for (const QString& id : _peerOrder) {
        // The pointers kept below stay valid because nothing changes `_peers` before the copies
        // are made. The unchecked lookup needs every id in `_peerOrder` to be in `_peers`.
        const Peer& peer = *_peers.constFind(id);
        if (isOnline(peer))
            online.push_back({peer.name.toLower(), &peer});
    }
    std::stable_sort(online.begin(), online.end(),
                     [](const Named& a, const Named& b) { return a.lowerName < b.lowerName; });
    QList<Peer> list;
    list.reserve(static_cast<qsizetype>(online.size()));
    for (const Named& named : online)
        list.append(*named.peer);
    return list;
}

std::optional<Peer> MeshService::peer(const QString& deviceId) const {
    const auto it = _peers.constFind(deviceId);
    if (it == _peers.cend())
        return std::nullopt;
    return *it;
}

QList<RemoteDevice> MeshService::remoteDevices() const {
    QList<RemoteDevice> list;
    for (const RemoteDevice& device : _relay.devices()) {
        const auto peer = _peers.constFind(device.id);
        // A device heard locally is left out, so it is not listed both as a peer and as a remote
        // device.
        if (peer == _peers.cend() || !isOnline(*peer))
            list.append(device);
    }
    std::stable_sort(list.begin(), list.end(), [](const RemoteDevice& a, const RemoteDevice& b) {
        if (a.reachable() != b.reachable())
            return a.reachable();
        return byLowerName(a.name, b.name);
    });
    return list;
}

int MeshService::remoteReachable() const {
    const QList<RemoteDevice> devices = remoteDevices();
    return static_cast<int>(std::count_if(devices.cbegin(), devices.cend(),
                                          [](const RemoteDevice& d) { return d.reachable(); }));
}

bool MeshService::clockWarning() const {
    return _clockWarning.isOn(_clock.now(), _peers);
}

std::optional<QString> MeshService::clearedBy(const QString& alarmId) const {
    const auto it = _clearedBy.constFind(alarmId);
    if (it == _clearedBy.cend())
        return std::nullopt;
    return *it;
}

std::optional<ClearNotice> MeshService::recentClear() const {
    // The age alone ends the notice: `_lastClear` stays stored after 10 s until another clear
    // replaces it or the facility is forgotten.
    if (!_lastClear || _lastClear->at.msecsTo(_clock.now()) >= kClearNoticeMs)
        return std::nullopt;
    return _lastClear;
}

} // namespace velmora
