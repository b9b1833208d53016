/*
 * Turns the bytes of a relay answer into plain values in two stages. parseRelayAnswer() checks
 * size, encoding and shape before it builds any JSON, and returns nothing but an object. The
 * readers then pick members out of that object, checking each type before they read the value, so
 * a mistyped member ends up empty or left out instead of throwing. They keep no state between
 * calls.
 */
#include "relay/relay_answer.h"

#include "security/strict_utf8.h"

#include <QDateTime>

#include <cstdint>
#include <limits>

namespace velmora {

using nlohmann::ordered_json;

namespace {

// get_ref throws when the value is not a string, so callers check is_string() first.
QString textOf(const ordered_json& value) {
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// A string as it is, absent or null as empty; any other value is no text at all and is never
// written out, whatever it holds.
std::optional<QString> textMember(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (it->is_string())
        return textOf(*it);
    return std::nullopt;
}

// Only a JSON true counts: 1, "true", null and a missing member are all false.
bool isTrue(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A missing or unreadable time gives nothing and does not cost the device its place in the list.
// toLocalTime() changes how the moment is expressed, not the moment.
std::optional<QDateTime> seenAtOf(const ordered_json& object) {
    const auto it = object.find("seen");
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(textOf(*it), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

// The pointer refers into the object and is valid only while that object lives unchanged. A member
// holding JSON null gives a non-null pointer, so callers still check the type.
const ordered_json* member(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Whether the text nests no deeper than an answer's arrays and objects, holds no more of them
// and of values than an answer does, and holds no NUL byte, which would end the parser's input
// early and leave what follows it unread. Looked at before any parse, so a hostile nesting or
// a swarm of tiny values costs one pass over the bytes and builds nothing.
bool hasAnswerShape(QByteArrayView text) {
    int depth = 0;
    qsizetype structures = 0;
    qsizetype separators = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (c == '\0')
            return false;
        if (inString) {
            // An escaped quote does not end the string: in "x\"[" the bracket is still text and is
            // not counted. Bytes of multi-byte UTF-8 characters never equal any of the ASCII
            // characters compared here.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // {"active":[{"acks":{}}]} reaches depth 4 and passes; one more level inside "acks" is
            // refused.
            if (++depth > kMaxRelayAnswerDepth || ++structures > kMaxRelayAnswerStructures)
                return false;
            break;
        case ']':
        case '}':
            // Balance is not checked here. A stray closer can take the depth below zero, but the
            // parser then fails at that closer and builds nothing beyond it.
            --depth;
            break;
        case ',':
            // Commas stand in for values: a flat list of 65,536 values has 65,535 commas and
            // passes, one more is refused. Each further non-empty structure can add one value
            // without a comma, which the limit on structures bounds.
            if (++separators >= kMaxRelayAnswerValues)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::optional<ordered_json> parseRelayAnswer(QByteArrayView body) {
    // The cheapest check runs first, so an oversized body is refused without reading its bytes.
    if (body.size() > kMaxRelayAnswerBytes || !isStrictUtf8(body) || !hasAnswerShape(body))
        return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which is not an object either, so the
    // next test covers both cases.
    ordered_json value = ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

std::optional<RemoteDevice> remoteDeviceFromJson(const ordered_json& entry) {
    if (!entry.is_object())
        return std::nullopt;
    std::optional<QString> id = textMember(entry, "dev");
    std::optional<QString> name = textMember(entry, "name");
    std::optional<QString> location = textMember(entry, "loc");
    std::optional<QString> platform = textMember(entry, "plat");
    // A missing or null text has become an empty string by now; only a mistyped one, such as a
    // number as "name", rejects the whole entry.
    if (!id || !name || !location || !platform)
        return std::nullopt;
    RemoteDevice device;
    device.id = std::move(*id);
    device.name = std::move(*name);
    device.location = std::move(*location);
    device.platform = std::move(*platform);
    device.live = isTrue(entry, "live");
    device.push = isTrue(entry, "push");
    device.seenAt = seenAtOf(entry);
    return device;
}

QStringList activePacketsOf(const ordered_json& answer) {
    QStringList packets;
    const ordered_json* active = answer.is_object() ? member(answer, "active") : nullptr;
    if (!active || !active->is_array())
        return packets;
    for (const auto& entry : *active) {
        // One malformed entry is skipped without losing the packets of the others.
        if (!entry.is_object())
            continue;
        const ordered_json* pkt = member(entry, "pkt");
        if (pkt && pkt->is_string())
            packets.push_back(textOf(*pkt));
    }
    return packets;
}

WatchAnswer readWatchAnswer(const ordered_json& answer, const QString& ownDeviceId) {
    WatchAnswer read;
    if (!answer.is_object())
        return read;
    if (const ordered_json* v = member(answer, "v"); v && v->is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so they need a range check before
        // the cast: 9223372036854775807 is kept, 9223372036854775808 becomes 0. Negative ones are
        // taken as they are, and a fraction leaves the default 0.
        if (v->is_number_unsigned())
            read.version = v->get<std::uint64_t>() <= std::numeric_limits<qint64>::max()
                               ? qint64(v->get<std::uint64_t>())
                               : 0;
        else
            read.version = v->get<qint64>();
    }
    if (const ordered_json* devices = member(answer, "devices"); devices && devices->is_array()) {
        for (const auto& entry : *devices) {
            std::optional<RemoteDevice> device = remoteDeviceFromJson(entry);
            if (device && device->id != ownDeviceId)
                read.devices.push_back(std::move(*device));
        }
    }
    if (const ordered_json* active = member(answer, "active"); active && active->is_array()) {
        for (const auto& entry : *active) {
            if (!entry.is_object())
                continue;
            const ordered_json* acks = member(entry, "acks");
            const std::optional<QString> alarmId = textMember(entry, "a");
            if (!acks || !acks->is_object() || !alarmId)
                continue;
            // "acks" maps a device id to its sealed packet: under alarm "a1", the key "d2" gives
            // the name "ack|a1|d2".
            for (auto it = acks->begin(); it != acks->end(); ++it) {
                const QString device = QString::fromStdString(it.key());
                if (device == ownDeviceId || !it->is_string())
                    continue;
                read.acks.push_back(
                    {QStringLiteral("ack|") + *alarmId + u'|' + device, textOf(*it)});
            }
        }
    }
    // "cleared" is an object keyed by alarm id, unlike the "active" array, so the key "a1" gives
    // the name "clear|a1".
    if (const ordered_json* cleared = member(answer, "cleared"); cleared && cleared->is_object()) {
        for (auto it = cleared->begin(); it != cleared->end(); ++it) {
            if (it->is_string())
                read.clears.push_back(
                    {QStringLiteral("clear|") + QString::fromStdString(it.key()), textOf(*it)});
        }
    }
    return read;
}

} // namespace velmora
