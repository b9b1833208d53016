/*
 * Turns the JSON body of a relay request into a typed value, or into nothing when its shape is
 * off. Each reader that takes members hands hasExactly a table of keys, kinds and required flags,
 * and pulls texts out with textOf only once that check has passed. The order matters, because
 * textOf and the other typed reads rely on kinds already proven. Some members are checked and then
 * left out of the result. No state is kept between calls.
 */
#include "request_bodies.h"

#include <QByteArray>

#include <cstddef>
#include <initializer_list>

namespace velmora::relay {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxIdBytes = 200;
constexpr std::size_t kMaxTextBytes = 1000;
constexpr std::size_t kMaxPacketBytes = 32 * 1024;

enum class Kind {
    id,        // a non-empty text of at most kMaxIdBytes
    shortText, // a text of at most kMaxIdBytes
    text,      // a text of at most kMaxTextBytes
    packet,    // non-empty standard base64 of at most kMaxPacketBytes
    yes,       // the literal true
    integer,
    schedule, // {"on", "off", "days", "tz"} as a phone keeping its schedule at the relay sends it
};

struct Member {
    const char* key;
    Kind kind;
    bool required;
};

// The limits count UTF-8 bytes, not characters: 150 letters of two bytes each make 300 bytes and
// fail a limit of 200. The type test comes first because get_ref throws on a value that is not a
// string.
bool isText(const Json& value, std::size_t maxBytes, bool nonEmpty) {
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    return text.size() <= maxBytes && (!nonEmpty || !text.empty());
}

// The size limit applies to the encoded text, so a packet of 32768 characters decodes to at most
// 24576 bytes. The decoded bytes serve only the check and are dropped.
bool isBase64(const Json& value) {
    if (!isText(value, kMaxPacketBytes, true))
        return false;
    return bool(QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(value.get_ref<const std::string&>()),
        QByteArray::AbortOnBase64DecodingErrors));
}

bool isSchedule(const Json& value) {
    // Exactly four members here, together with the four lookups below, leave no room for an
    // unknown key.
    if (!value.is_object() || value.size() != 4)
        return false;
    const auto on = value.find("on");
    const auto off = value.find("off");
    const auto days = value.find("days");
    const auto tz = value.find("tz");
    if (on == value.end() || off == value.end() || days == value.end() || tz == value.end())
        return false;
    // An empty day list and an empty time zone both pass; a number such as 7.0 does not, as it is
    // stored as a float.
    if (!on->is_number_integer() || !off->is_number_integer() || !days->is_array() ||
        days->size() > 7 || !isText(*tz, kMaxIdBytes, false))
        return false;
    for (const auto& day : *days) {
        if (!day.is_number_integer())
            return false;
    }
    return true;
}

bool fits(const Json& value, Kind kind) {
    switch (kind) {
    case Kind::id:
        return isText(value, kMaxIdBytes, true);
    case Kind::shortText:
        return isText(value, kMaxIdBytes, false);
    case Kind::text:
        return isText(value, kMaxTextBytes, false);
    case Kind::packet:
        return isBase64(value);
    case Kind::yes:
        // A false is refused, so a flag of this kind is either absent or true.
        return value.is_boolean() && value.get<bool>();
    case Kind::integer:
        return value.is_number_integer();
    case Kind::schedule:
        return isSchedule(value);
    }
    return false;
}

// Every member of `body` is one of `members` and fits its kind; every required one is there.
bool hasExactly(const Json& body, std::initializer_list<Member> members) {
    // Counts the table's members that the body holds. The keys within one table must differ, since
    // a key listed twice would be counted twice and the final comparison would fail.
    std::size_t known = 0;
    for (const auto& member : members) {
        const auto it = body.find(member.key);
        if (it == body.end()) {
            if (member.required)
                return false;
            continue;
        }
        if (!fits(*it, member.kind))
            return false;
        ++known;
    }
    // Unknown members show up as a surplus. For watchOf, {"dev":"x","v":3,"z":1} gives known = 2
    // against a size of 3 and is refused.
    return known == body.size();
}

// An absent member gives an empty text, which is how a registration without "tok" gets its empty
// token. Call it only after hasExactly, as get throws when the member is not a string.
QString textOf(const Json& body, const char* key) {
    const auto it = body.find(key);
    return it == body.end() ? QString() : QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<RegistrationBody> registrationOf(const Json& body) {
    if (!hasExactly(body, {{"dev", Kind::id, true},
                           {"plat", Kind::shortText, true},
                           {"tok", Kind::text, false},
                           {"sandbox", Kind::yes, false},
                           {"name", Kind::text, true},
                           {"loc", Kind::text, true},
                           {"lang", Kind::shortText, true},
                           {"off", Kind::yes, false},
                           {"sched", Kind::schedule, false}}))
        return std::nullopt;
    // Filled by position, so the order must follow the fields of RegistrationBody. The members
    // "sandbox", "lang", "off" and "sched" are checked above but not carried over.
    return RegistrationBody{textOf(body, "dev"), textOf(body, "plat"), textOf(body, "tok"),
                            textOf(body, "name"), textOf(body, "loc")};
}

std::optional<QString> unregistrationOf(const Json& body) {
    if (!hasExactly(body, {{"dev", Kind::id, true}}))
        return std::nullopt;
    return textOf(body, "dev");
}

bool isStateBody(const Json& body) {
    // empty() also holds for a JSON null; parseSignedRequest yields only objects, so for its
    // bodies this means {}.
    return body.empty();
}

std::optional<EventBody> eventOf(const Json& body) {
    if (!hasExactly(body, {{"t", Kind::id, true},
                           {"a", Kind::id, true},
                           {"dev", Kind::id, true},
                           {"o", Kind::id, false},
                           {"on", Kind::text, false},
                           {"ol", Kind::text, false},
                           {"by", Kind::text, false},
                           {"d", Kind::yes, false},
                           {"pkt", Kind::packet, true}}))
        return std::nullopt;
    // The packet is passed on as the base64 text that was sent, not decoded. The optional members
    // are not returned.
    return EventBody{textOf(body, "t"), textOf(body, "a"), textOf(body, "dev"),
                     textOf(body, "pkt")};
}

std::optional<WatchBody> watchOf(const Json& body) {
    if (!hasExactly(body, {{"dev", Kind::id, true}, {"v", Kind::integer, true}}))
        return std::nullopt;
    // Kept as a JSON value, so no integer is narrowed on the way. at() finds the key because the
    // table above requires it.
    return WatchBody{textOf(body, "dev"), body.at("v")};
}

} // namespace velmora::relay
