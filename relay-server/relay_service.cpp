/*
 * Decides the relay's five requests against its store, without knowing how they arrived.
 * `handle()` passes a request through one fixed chain of path, size, form, time, key, signature
 * and replay, and then to the handler for the path. The reply may name a changed facility or ask
 * for a hold, and the caller has to act on both. Store calls report failure through a flag kept in
 * the store, which `handle()` reads at the end, turning the whole reply into a 503. Accepted
 * wrappers are remembered in memory and saved in batches, so that replays can be caught across a
 * restart.
 */
#include "relay_service.h"

#include "request_bodies.h"

#include <QDateTime>

namespace velmora::relay {
namespace {

using Json = nlohmann::ordered_json;

// Applies both ways, and is also how far back replays must be remembered: older requests fail the
// time check anyway.
constexpr qint64 kTimeWindowMs = 5 * 60 * 1000;
constexpr qint64 kClearKeptMs = 3 * 60 * 60 * 1000;
constexpr qint64 kLiveWithinMs = 45 * 1000;
constexpr qint64 kUnusedSweepEveryMs = 60 * 60 * 1000;
// Wrappers remembered against replays: a 500-device facility re-watching after each of a burst
// of acknowledgements stays within one facility's share; all of them take about 64 MB at most.
constexpr std::size_t kRememberedPerFacility = 256 * 1024;
constexpr std::size_t kRememberedInAll = 1024 * 1024;
constexpr std::size_t kBudgetAddresses = 100 * 1000;
// Accepted wrappers reach the store in batches, at most a second late: a relay killed outright
// forgets the last second's, one that stops forgets none.
constexpr std::size_t kSaveBatch = 512;
constexpr qint64 kSaveEveryMs = 1000;
constexpr char kStoreUnavailable[] = "relay store unavailable";

RelayReply error(int status, const char* text) {
    RelayReply reply;
    reply.status = status;
    reply.body = Json{{"error", text}};
    return reply;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

RelayService::RelayService(RelayStore& store, RelayLimits limits, Clock clock,
                           WatchingNow watchingNow)
    : _store(store), _limits(limits), _clock(std::move(clock)),
      _watchingNow(std::move(watchingNow)),
      _replays(kTimeWindowMs, kRememberedPerFacility, kRememberedInAll),
      _newFacilities(limits.newFacilityBurst, limits.newFacilityEvery.count(), kBudgetAddresses) {
    const qint64 now = _clock();
    // Without this, a request accepted shortly before a restart could be accepted again after it.
    for (const auto& request : _store.acceptedSince(now - kTimeWindowMs))
        (void)_replays.accept(request.group, request.ts, request.macPrefix, now);
    (void)_store.takeFailure();
    _sinceSave.start();
}

RelayService::~RelayService() {
    _saveAccepted(true);
}

RelayReply RelayService::handle(const QString& path, QByteArrayView requestBody,
                                const QHostAddress& client) {
    (void)_store.takeFailure(); // one left by a watch answer between requests
    auto reply = _serve(path, requestBody, client);
    // Read before `_saveAccepted`, which clears the flag for itself; a failed save therefore does
    // not spoil a good reply. The error reply has neither `hold` nor `changedGroup`, so nothing is
    // held or woken after a failure.
    const bool failed = _store.takeFailure();
    _saveAccepted(false);
    if (failed)
        return error(503, kStoreUnavailable);
    return reply;
}

// Runs after each request and writes once 512 wrappers wait or 1000 ms have passed since the last
// save: 3 waiting after 400 ms stay, 3 after 1000 ms go. `now` skips both conditions, for the
// destructor.
void RelayService::_saveAccepted(bool now) {
    if (_unsaved.empty() ||
        (!now && _unsaved.size() < kSaveBatch && _sinceSave.elapsed() < kSaveEveryMs))
        return;
    _store.rememberAccepted(_unsaved, _clock() - kTimeWindowMs);
    (void)_store.takeFailure();
    _unsaved.clear();
    _sinceSave.restart();
}

RelayReply RelayService::_serve(const QString& path, QByteArrayView requestBody,
                                const QHostAddress& client) {
    using Handler = RelayReply (RelayService::*)(const SignedRequest&);
    struct Route {
        const char* path;
        Handler handler;
    };
    // Registration is missing here because its handler also needs the client and whether the
    // facility is new.
    static const Route kRoutes[] = {
        {"/v1/unregister", &RelayService::_unregister},
        {"/v1/state", &RelayService::_state},
        {"/v1/event", &RelayService::_event},
        {"/v1/watch", &RelayService::_watch},
    };
    const bool isRegister = path == QLatin1String("/v1/register");
    Handler handler = nullptr;
    for (const auto& route : kRoutes) {
        if (path == QLatin1String(route.path))
            handler = route.handler;
    }
    if (!isRegister && !handler)
        return error(404, "no such request");
    if (requestBody.size() > _limits.maxRequestBytes)
        return error(413, "request too large");

    const auto request = parseSignedRequest(requestBody);
    if (!request || (!isRegister && request->key))
        return error(400, "malformed request");
    // With now at 1000000, times from 700000 to 1300000 pass, both ends included.
    const qint64 now = _clock();
    // Both times are range-checked: neither difference can overflow.
    if (request->ts < now - kTimeWindowMs || request->ts > now + kTimeWindowMs)
        return error(403, "request time outside the accepted window");

    // Comes before the key lookup, so a facility swept here is already unknown to this request.
    _forgetUnusedFacilities(now);
    const auto stored = _store.facilityKey(request->group);
    if (isRegister) {
        if (!request->key)
            return error(400, "registration without key");
        if (groupOfKey(*request->key) != request->group)
            return error(403, "key does not name this group");
        if (stored && *stored != *request->key)
            return error(403, "key differs from the facility's");
    } else if (!stored) {
        return error(403, "unknown facility");
    }
    // A first registration is checked against the key it brings, which `groupOfKey` has just tied
    // to the group; other requests use the stored key.
    if (!macMatches(*request, stored ? *stored : *request->key))
        return error(403, "bad signature");
    const quint64 macPrefix = ReplayGuard::prefixOf(request->mac);
    // Comes after the signature check, so badly signed requests take no room in the replay memory.
    // From here the wrapper is used up even if the handler refuses the body, and a client has to
    // sign a new one.
    if (!_replays.accept(request->group, request->ts, macPrefix, now))
        return error(403, "replayed request");
    _unsaved.push_back({request->group, request->ts, macPrefix});

    // Old clears go before the handler runs, so it answers from the pruned state. Pruning is a
    // change in itself and wakes the held watches even when the handler changed nothing.
    const bool pruned = stored && _store.forgetClearsBefore(request->group, now - kClearKeptMs);
    auto reply = isRegister ? _register(*request, !stored, client) : (this->*handler)(*request);
    if (pruned && !reply.changedGroup)
        reply.changedGroup = request->group;
    return reply;
}

void RelayService::_forgetUnusedFacilities(qint64 nowMs) {
    // After a sweep at 10:00 the next comes with the first request from 11:00 on that gets this
    // far. A clock set back to 9:30 sweeps at once instead of staying quiet until it has caught
    // up.
    if (_lastUnusedSweepMs && nowMs - *_lastUnusedSweepMs < kUnusedSweepEveryMs &&
        nowMs >= *_lastUnusedSweepMs)
        return;
    _lastUnusedSweepMs = nowMs;
    // Best effort: a sweep that fails is tried again at the next one.
    (void)_store.forgetFacilitiesUnusedSince(nowMs - _limits.facilityUnusedFor.count());
    (void)_store.takeFailure();
}

RelayReply RelayService::_register(const SignedRequest& request, bool newFacility,
                                   const QHostAddress& client) {
    const auto body = registrationOf(request.body);
    if (!body)
        return error(400, "malformed registration");

    const qint64 now = _clock();
    if (newFacility) {
        if (_store.facilityCount() >= _limits.maxFacilities)
            return error(503, "relay full: no room for another facility");
        // The address budget is spent after the room check, so a full relay uses up none of it.
        if (!_newFacilities.spend(client, now))
            return error(503, "relay busy: too many new facilities from this address");
        if (!_store.addFacility(request.group, *request.key, now))
            return error(503, kStoreUnavailable);
    }
    // A device already known passes even when the facility is full, so it can register again with
    // a new name or location.
    if (!_store.hasDevice(request.group, body->dev) &&
        _store.deviceCount(request.group) >= _limits.maxDevicesPerFacility)
        return error(503, "relay full: no room for another device of this facility");

    RelayReply reply;
    const bool changed =
        _store.saveDevice(request.group, {body->dev, body->name, body->location, body->platform,
                                          !body->token.isEmpty(), now});
    if (changed)
        reply.changedGroup = request.group;
    reply.body = Json{{"active", _activeOf(_store.state(request.group))}};
    return reply;
}

RelayReply RelayService::_unregister(const SignedRequest& request) {
    const auto dev = unregistrationOf(request.body);
    if (!dev)
        return error(400, "malformed unregistration");
    RelayReply reply;
    if (_store.removeDevice(request.group, *dev, _clock()))
        reply.changedGroup = request.group;
    return reply;
}

RelayReply RelayService::_state(const SignedRequest& request) {
    if (!isStateBody(request.body))
        return error(400, "malformed state request");
    RelayReply reply;
    reply.body = Json{{"active", _activeOf(_store.state(request.group))}};
    return reply;
}

RelayReply RelayService::_event(const SignedRequest& request) {
    const auto body = eventOf(request.body);
    if (!body)
        return error(400, "malformed event");

    const auto& group = request.group;
    const qint64 now = _clock();
    const auto& alarm = body->alarm;
    // With 1000 bytes allowed and 900 stored, a packet of 100 still fits and one of 101 does not.
    const auto overBudget = [&] {
        return _store.storedBytes(group) + body->pkt.size() > _limits.maxFacilityBytes;
    };
    bool changed = false;
    if (body->type == QLatin1String("alarm")) {
        _store.touchDevice(group, body->dev, now);
        // A repeat of a known alarm skips the limits, so a sender that tries again at a full
        // facility is not turned down with a 503 for it.
        if (!_store.isActive(group, alarm) && !_store.isCleared(group, alarm)) {
            if (_store.alarmCount(group) >= _limits.maxAlarmsPerFacility)
                return error(503, "relay full: too many active alarms");
            if (overBudget())
                return error(503, "relay full: too much stored for this facility");
        }
        changed = _store.raiseAlarm(group, alarm, body->pkt, now);
    } else if (body->type == QLatin1String("ack")) {
        _store.touchDevice(group, body->dev, now);
        if (_store.isActive(group, alarm) && !_store.hasAck(group, alarm, body->dev)) {
            // Bounded by number because the acknowledging device is not checked to be registered.
            if (_store.ackCount(group, alarm) >= _limits.maxDevicesPerFacility)
                return error(503, "relay full: too many acknowledgements");
            if (overBudget())
                return error(503, "relay full: too much stored for this facility");
        }
        changed = _store.ackAlarm(group, alarm, body->dev, body->pkt);
    } else if (body->type == QLatin1String("clear")) {
        _store.touchDevice(group, body->dev, now);
        // The clear of an active alarm is always taken; clears of alarms never seen here are
        // kept apart, so that junk clears cannot stand in its way.
        if (!_store.isActive(group, alarm) && !_store.isCleared(group, alarm) &&
            _store.unseenClearCount(group) >= _limits.maxAlarmsPerFacility)
            return error(503, "relay full: too many recent clears");
        // The byte budget is not asked here, so a facility at its limit can still clear alarms.
        changed = _store.clearAlarm(group, alarm, body->pkt, now);
    } else {
        return error(400, "unknown event type");
    }
    RelayReply reply;
    if (changed)
        reply.changedGroup = group;
    return reply;
}

RelayReply RelayService::_watch(const SignedRequest& request) {
    const auto body = watchOf(request.body);
    if (!body)
        return error(400, "malformed watch");
    _store.touchDevice(request.group, body->dev, _clock());
    RelayReply reply;
    // Tested for equality, not order: a caller whose version is ahead of the store's also gets the
    // state at once.
    if (Json(_store.version(request.group)) == body->version)
        reply.hold = RelayReply::Hold{request.group, body->dev};
    else
        reply.body = watchAnswer(request.group);
    return reply;
}

Json RelayService::watchAnswer(const QString& group) {
    const auto state = _store.state(group);
    // `failed()` leaves the flag set, so when this runs inside `handle()` the request still ends
    // as a 503.
    if (_store.failed())
        return Json{{"error", kStoreUnavailable}};
    const qint64 now = _clock();
    Json devices = Json::array();
    for (const auto& device : state.devices) {
        // A watch may be held longer than 45 s without a new request, so a device that is watching
        // counts as live whatever its last time says.
        const bool live = now - device.seenMs < kLiveWithinMs || _watchingNow(group, device.dev);
        const auto seen = QDateTime::fromMSecsSinceEpoch(device.seenMs, Qt::UTC);
        devices.push_back({{"dev", utf8(device.dev)},
                           {"name", utf8(device.name)},
                           {"loc", utf8(device.location)},
                           {"plat", utf8(device.platform)},
                           {"live", live},
                           {"push", device.push},
                           {"seen", utf8(seen.toString(Qt::ISODateWithMs))}});
    }
    Json cleared = Json::object();
    for (const auto& [alarm, pkt] : state.cleared)
        cleared[utf8(alarm)] = utf8(pkt);
    return Json{{"v", state.version},
                {"devices", std::move(devices)},
                {"active", _activeOf(state)},
                {"cleared", std::move(cleared)}};
}

// Shared by registration, state and watch answers, so they list alarms in one shape; an alarm
// without acknowledgements gets an empty object, not null.
Json RelayService::_activeOf(const FacilityState& state) const {
    Json active = Json::array();
    for (const auto& alarm : state.active) {
        Json acks = Json::object();
        for (const auto& [dev, pkt] : alarm.acks)
            acks[utf8(dev)] = utf8(pkt);
        active.push_back({{"a", utf8(alarm.alarm)}, {"pkt", utf8(alarm.pkt)}, {"acks", acks}});
    }
    return active;
}

} // namespace velmora::relay
