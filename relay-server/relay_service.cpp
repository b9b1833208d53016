/*
 * Turns a request path and body into a RelayReply, with all lasting state left to the RelayStore.
 * handle() is the way in for requests: it checks path, size, form, time, key and MAC in that
 * order, drops old clears, and then calls the method for the path. Those methods validate their
 * own fields and report a change through changedGroup or a wait through hold; the caller acts on
 * both. watchAnswer builds the state that a watch gets, at once from _watch or later when the
 * caller releases a held one.
 */
#include "relay_service.h"

#include <QDateTime>

#include <cstdlib>

namespace velmora::relay {
namespace {

using Json = nlohmann::ordered_json;

// Applies both ways: a request time 300000 ms before or after the relay's clock still passes,
// 300001 ms does not.
constexpr qint64 kTimeWindowMs = 5 * 60 * 1000;
constexpr qint64 kClearKeptMs = 3 * 60 * 60 * 1000;
// Longer than the default watchHold of 25 s. A device is touched when its watch starts, so after a
// full hold it has 20 s to come back before it stops counting as live.
constexpr qint64 kLiveWithinMs = 45 * 1000;
constexpr std::size_t kMaxIdBytes = 200;
constexpr std::size_t kMaxTextBytes = 1000;
// Counts base64 characters: 32768 of them carry at most 24576 bytes.
constexpr std::size_t kMaxPacketBytes = 32 * 1024;

RelayReply error(int status, const char* text) {
    RelayReply reply;
    reply.status = status;
    reply.body = Json{{"error", text}};
    return reply;
}

// A member that must be absent or a text of at most `maxBytes`; `std::nullopt` when it is not.
std::optional<QString> optionalText(const Json& body, const char* key, std::size_t maxBytes) {
    const auto it = body.find(key);
    if (it == body.end())
        return QString();
    // Sizes are UTF-8 bytes, not characters, so 100 letters of two bytes each fill a limit of 200.
    // A JSON null is no string and is refused.
    if (!it->is_string() || it->get_ref<const std::string&>().size() > maxBytes)
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// A member that must be a non-empty text of at most `maxBytes`.
std::optional<QString> requiredText(const Json& body, const char* key, std::size_t maxBytes) {
    const auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    auto text = optionalText(body, key, maxBytes);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

bool isBase64(const QString& text) {
    // The abort option makes one foreign character fail the whole text; by default such characters
    // would be skipped.
    return bool(QByteArray::fromBase64Encoding(text.toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors)) &&
           !text.isEmpty();
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

RelayService::RelayService(RelayStore& store, RelayLimits limits, Clock clock,
                           WatchingNow watchingNow)
    : _store(store), _limits(limits), _clock(std::move(clock)),
      _watchingNow(std::move(watchingNow)) {}

RelayReply RelayService::handle(const QString& path, QByteArrayView requestBody) {
    using Handler = RelayReply (RelayService::*)(const SignedRequest&);
    struct Route {
        const char* path;
        Handler handler;
    };
    static const Route kRoutes[] = {
        {"/v1/unregister", &RelayService::_unregister},
        {"/v1/state", &RelayService::_state},
        {"/v1/event", &RelayService::_event},
        {"/v1/watch", &RelayService::_watch},
    };
    // Registration stays out of the table: it takes a second argument and is the one request that
    // may come from an unknown facility.
    const bool isRegister = path == QLatin1String("/v1/register");
    Handler handler = nullptr;
    for (const auto& route : kRoutes) {
        if (path == QLatin1String(route.path))
            handler = route.handler;
    }
    if (!isRegister && !handler)
        return error(404, "no such request");
    // The exact limit for the body. The guard on the connection leaves room for headers, so under
    // the defaults a body of 70000 bytes can get this far.
    if (requestBody.size() > _limits.maxRequestBytes)
        return error(413, "request too large");

    const auto request = parseSignedRequest(requestBody);
    if (!request)
        return error(400, "malformed request");
    const qint64 now = _clock();
    if (std::llabs(now - request->ts) > kTimeWindowMs)
        return error(403, "request time outside the accepted window");

    const auto stored = _store.facilityKey(request->group);
    if (isRegister) {
        if (!request->key)
            return error(400, "registration without key");
        // The group is derived from the key, so a key can register only the one facility it names.
        if (groupOfKey(*request->key) != request->group)
            return error(403, "key does not name this group");
        if (stored && *stored != *request->key)
            return error(403, "key differs from the facility's");
    } else if (!stored) {
        return error(403, "unknown facility");
    }
    // A first registration is checked with the key it brings, any other request with the stored
    // one. request->key is read only when nothing is stored, and the branches above have made sure
    // by then that it is there.
    if (!macMatches(*request, stored ? *stored : *request->key))
        return error(403, "bad signature");

    // After the MAC check, so that a refused request prunes nothing, and before the handler, so
    // that a watch is compared with the version after the pruning.
    const bool pruned = stored && _store.forgetClearsBefore(request->group, now - kClearKeptMs);
    auto reply = isRegister ? _register(*request, !stored) : (this->*handler)(*request);
    // Dropped clears are a change too, even when the handler answers with an error.
    if (pruned && !reply.changedGroup)
        reply.changedGroup = request->group;
    return reply;
}

RelayReply RelayService::_register(const SignedRequest& request, bool newFacility) {
    const auto& body = request.body;
    DeviceRecord device;
    const auto dev = requiredText(body, "dev", kMaxIdBytes);
    const auto name = optionalText(body, "name", kMaxTextBytes);
    const auto location = optionalText(body, "loc", kMaxTextBytes);
    const auto platform = optionalText(body, "plat", kMaxIdBytes);
    const auto token = optionalText(body, "tok", kMaxTextBytes);
    if (!dev || !name || !location || !platform || !token)
        return error(400, "malformed registration");

    if (newFacility) {
        if (_store.facilityCount() >= _limits.maxFacilities)
            return error(503, "relay full: no room for another facility");
        if (!_store.addFacility(request.group, *request.key))
            return error(500, "cannot store the facility");
    }
    // A listed device may register again when the facility is full; by default it is a 501st
    // device that is refused.
    if (!_store.hasDevice(request.group, *dev) &&
        _store.deviceCount(request.group) >= _limits.maxDevicesPerFacility)
        return error(503, "relay full: no room for another device of this facility");

    RelayReply reply;
    // Only the presence of a token goes into the record, as the push flag.
    const bool changed = _store.saveDevice(
        request.group, {*dev, *name, *location, *platform, !token->isEmpty(), _clock()});
    if (changed)
        reply.changedGroup = request.group;
    reply.body = Json{{"active", _activeOf(_store.state(request.group))}};
    return reply;
}

RelayReply RelayService::_unregister(const SignedRequest& request) {
    const auto dev = requiredText(request.body, "dev", kMaxIdBytes);
    if (!dev)
        return error(400, "malformed unregistration");
    RelayReply reply;
    if (_store.removeDevice(request.group, *dev))
        reply.changedGroup = request.group;
    return reply;
}

RelayReply RelayService::_state(const SignedRequest& request) {
    RelayReply reply;
    reply.body = Json{{"active", _activeOf(_store.state(request.group))}};
    return reply;
}

RelayReply RelayService::_event(const SignedRequest& request) {
    const auto& body = request.body;
    const auto type = requiredText(body, "t", kMaxIdBytes);
    const auto alarm = requiredText(body, "a", kMaxIdBytes);
    const auto dev = requiredText(body, "dev", kMaxIdBytes);
    const auto pkt = requiredText(body, "pkt", kMaxPacketBytes);
    if (!type || !alarm || !dev || !pkt || !isBase64(*pkt))
        return error(400, "malformed event");

    const auto& group = request.group;
    const qint64 now = _clock();
    _store.touchDevice(group, *dev, now);
    bool changed = false;
    if (*type == QLatin1String("alarm")) {
        // A repeat of a known alarm skips the limit, because raiseAlarm adds no row for it. With
        // 200 alarms active under the defaults, a resent one still gets status 200 and a new one
        // 503.
        if (!_store.isActive(group, *alarm) && !_store.isCleared(group, *alarm) &&
            _store.alarmCount(group) >= _limits.maxAlarmsPerFacility)
            return error(503, "relay full: too many active alarms");
        changed = _store.raiseAlarm(group, *alarm, *pkt, now);
    } else if (*type == QLatin1String("ack")) {
        if (!_store.hasAck(group, *alarm, *dev) &&
            _store.ackCount(group, *alarm) >= _limits.maxDevicesPerFacility)
            return error(503, "relay full: too many acknowledgements");
        changed = _store.ackAlarm(group, *alarm, *dev, *pkt);
    } else if (*type == QLatin1String("clear")) {
        if (!_store.isCleared(group, *alarm) &&
            _store.clearedCount(group) >= _limits.maxAlarmsPerFacility)
            return error(503, "relay full: too many recent clears");
        changed = _store.clearAlarm(group, *alarm, *pkt, now);
    } else {
        return error(400, "unknown event type");
    }
    RelayReply reply;
    if (changed)
        reply.changedGroup = group;
    return reply;
}

RelayReply RelayService::_watch(const SignedRequest& request) {
    const auto dev = requiredText(request.body, "dev", kMaxIdBytes);
    const auto version = request.body.find("v");
    if (!dev || version == request.body.end() || !version->is_number_integer())
        return error(400, "malformed watch");
    _store.touchDevice(request.group, *dev, _clock());
    RelayReply reply;
    // Equality, not order: with the store at 7, a watch with v 7 is held, while 6 or 9 gets the
    // whole state at once.
    if (Json(_store.version(request.group)) == *version)
        reply.hold = RelayReply::Hold{request.group, *dev};
    else
        reply.body = watchAnswer(request.group);
    return reply;
}

Json RelayService::watchAnswer(const QString& group) {
    const auto state = _store.state(group);
    const qint64 now = _clock();
    Json devices = Json::array();
    for (const auto& device : state.devices) {
        // Contact 44999 ms ago counts as live and 45000 ms does not, unless the device has a watch
        // on hold right now.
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
    // ordered_json keeps insertion order, so the clears stay in the store's order, oldest first.
    Json cleared = Json::object();
    for (const auto& [alarm, pkt] : state.cleared)
        cleared[utf8(alarm)] = utf8(pkt);
    return Json{{"v", state.version},
                {"devices", std::move(devices)},
                {"active", _activeOf(state)},
                {"cleared", std::move(cleared)}};
}

Json RelayService::_activeOf(const FacilityState& state) const {
    Json active = Json::array();
    for (const auto& alarm : state.active) {
        // Made even without acknowledgements, so acks is then an empty object and not null or
        // absent.
        Json acks = Json::object();
        for (const auto& [dev, pkt] : alarm.acks)
            acks[utf8(dev)] = utf8(pkt);
        active.push_back({{"a", utf8(alarm.alarm)}, {"pkt", utf8(alarm.pkt)}, {"acks", acks}});
    }
    return active;
}

} // namespace velmora::relay
