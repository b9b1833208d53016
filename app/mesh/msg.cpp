/*
 * Translates mesh messages to and from compact JSON objects with short keys. Encoding writes
 * optional fields only when they are set. Decoding checks protocol and version first, then
 * requires a known type and role, a sender id and, except for a hello, an alarm id; a failed check
 * gives no message at all rather than a partial one.
 */
#include "mesh/msg.h"

#include "security/json_object_view.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kProtocol[] = "panic";
constexpr int kVersion = 1;

// Positions are the enum values: encoding indexes these tables and `enumOf` casts the index back,
// so "ack" at index 2 is the MsgType of value 2. Reordering either side alone would change the
// meaning of messages.
constexpr std::array<const char*, 4> kTypeNames{"hello", "alarm", "ack", "clear"};
constexpr std::array<const char*, 2> kRoleNames{"desktop", "phone"};

using Member = JsonObjectView::Member;

template <typename Enum, std::size_t N>
std::optional<Enum> enumOf(const Member* member, const std::array<const char*, N>& names) {
    if (!member || !member->isText())
        return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) {
        if (member->text == names[i])
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

QString textOf(const Member& text) {
    // Copies the text, so a decoded message does not depend on the received bytes.
    return QString::fromUtf8(text.text.data(), static_cast<qsizetype>(text.text.size()));
}

QString textOrEmpty(const Member* member) {
    return member && member->isText() ? textOf(*member) : QString();
}

// A flag of another type, such as 1 or "true", counts as false and does not fail the message.
bool isTrue(const Member* member) {
    return member && member->kind == Member::Kind::boolean && member->boolean;
}

// Absent or null gives nothing, a text gives the text; any other type fails the message.
bool optionalText(const Member* member, std::optional<QString>& out) {
    if (!member || member->kind == Member::Kind::null)
        return true;
    if (!member->isText())
        return false;
    out = textOf(*member);
    return true;
}

std::string utf8Of(const QString& text) {
    return text.toStdString();
}

} // namespace

QString nameOf(MsgType type) {
    return QString::fromLatin1(kTypeNames[static_cast<std::size_t>(type)]);
}

QString nameOf(DeviceRole role) {
    return QString::fromLatin1(kRoleNames[static_cast<std::size_t>(role)]);
}

QByteArray Msg::encode() const {
    Json j;
    j["p"] = kProtocol;
    j["v"] = kVersion;
    j["t"] = kTypeNames[static_cast<std::size_t>(type)];
    j["g"] = utf8Of(groupId);
    j["id"] = utf8Of(senderId);
    j["n"] = utf8Of(senderName);
    j["l"] = utf8Of(senderLocation);
    j["r"] = kRoleNames[static_cast<std::size_t>(senderRole)];
    if (alarmId)
        j["a"] = utf8Of(*alarmId);
    if (originId)
        j["o"] = utf8Of(*originId);
    if (originName)
        j["on"] = utf8Of(*originName);
    if (originLocation)
        j["ol"] = utf8Of(*originLocation);
    // Flags are written only when true, since `isTrue` reads a missing one as false.
    if (drill)
        j["d"] = true;
    if (wantsUnicast)
        j["u"] = true;
    // Texts come from QString, so they are valid UTF-8; replace keeps dump from ever throwing.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Msg> Msg::decode(QByteArrayView bytes) {
    try {
        return decodeJson(bytes);
    } catch (...) {
        return std::nullopt; // only allocation can throw here
    }
}

std::optional<Msg> Msg::decodeJson(QByteArrayView bytes) {
    // The JSON parser would quietly skip a byte order mark; a message never has one.
    if (bytes.startsWith("\xef\xbb\xbf"))
        return std::nullopt;
    // The limits passed here apply while parsing, before any field is looked at.
    const std::optional<JsonObjectView> root = JsonObjectView::parse(bytes, kDatagramJsonLimits);
    if (!root)
        return std::nullopt;

    const Member* p = root->find("p");
    if (!p || !p->isText() || p->text != kProtocol)
        return std::nullopt;
    const Member* v = root->find("v");
    if (!v || v->kind != Member::Kind::integer || v->integer != kVersion)
        return std::nullopt;

    Msg msg;
    const auto type = enumOf<MsgType>(root->find("t"), kTypeNames);
    if (!type)
        return std::nullopt;
    msg.type = *type;
    const auto role = enumOf<DeviceRole>(root->find("r"), kRoleNames);
    if (!role)
        return std::nullopt;
    msg.senderRole = *role;

    const Member* id = root->find("id");
    if (!id || !id->isText() || id->text.empty())
        return std::nullopt;
    msg.senderId = textOf(*id);

    const Member* a = root->find("a");
    // A hello may lack the alarm id, but one of a wrong type still fails it in `optionalText`
    // below.
    if (msg.type != MsgType::hello && (!a || !a->isText() || a->text.empty()))
        return std::nullopt;

    // Lenient, unlike the origin fields: a missing or non-text value becomes an empty string and
    // the message is kept.
    msg.groupId = textOrEmpty(root->find("g"));
    msg.senderName = textOrEmpty(root->find("n"));
    msg.senderLocation = textOrEmpty(root->find("l"));

    if (!optionalText(a, msg.alarmId) || !optionalText(root->find("o"), msg.originId) ||
        !optionalText(root->find("on"), msg.originName) ||
        !optionalText(root->find("ol"), msg.originLocation))
        return std::nullopt;

    msg.drill = isTrue(root->find("d"));
    msg.wantsUnicast = isTrue(root->find("u"));
    return msg;
}

} // namespace velmora
