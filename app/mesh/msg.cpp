#include "mesh/msg.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kProtocol[] = "panic";
constexpr int kVersion = 1;

constexpr std::array<const char*, 4> kTypeNames{"hello", "alarm", "ack", "clear"};
constexpr std::array<const char*, 2> kRoleNames{"desktop", "phone"};

template <typename Enum, std::size_t N>
std::optional<Enum> enumOf(const Json* member, const std::array<const char*, N>& names) {
    if (!member || !member->is_string())
        return std::nullopt;
    const auto& text = member->get_ref<const std::string&>();
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i])
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

const Json* memberOf(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QString textOf(const Json& text) {
    const auto& s = text.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString textOrEmpty(const Json* member) {
    return member && member->is_string() ? textOf(*member) : QString();
}

bool isTrue(const Json* member) {
    return member && member->is_boolean() && member->get<bool>();
}

// Absent or null gives nothing, a text gives the text; any other type fails the message.
bool optionalText(const Json* member, std::optional<QString>& out) {
    if (!member || member->is_null())
        return true;
    if (!member->is_string())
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
    j["t"] = kTypeNames[static_cast<std::size_t>(t)];
    j["g"] = utf8Of(g);
    j["id"] = utf8Of(id);
    j["n"] = utf8Of(n);
    j["l"] = utf8Of(l);
    j["r"] = kRoleNames[static_cast<std::size_t>(r)];
    if (a)
        j["a"] = utf8Of(*a);
    if (o)
        j["o"] = utf8Of(*o);
    if (on)
        j["on"] = utf8Of(*on);
    if (ol)
        j["ol"] = utf8Of(*ol);
    if (d)
        j["d"] = true;
    if (u)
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
    // nlohmann refuses invalid UTF-8 inside strings, but would quietly skip a byte order mark.
    if (bytes.startsWith("\xef\xbb\xbf"))
        return std::nullopt;
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!root.is_object())
        return std::nullopt;

    const Json* p = memberOf(root, "p");
    if (!p || !p->is_string() || p->get_ref<const std::string&>() != kProtocol)
        return std::nullopt;
    const Json* v = memberOf(root, "v");
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() != kVersion)
        return std::nullopt;

    Msg msg;
    const auto type = enumOf<MsgType>(memberOf(root, "t"), kTypeNames);
    if (!type)
        return std::nullopt;
    msg.t = *type;
    const auto role = enumOf<DeviceRole>(memberOf(root, "r"), kRoleNames);
    if (!role)
        return std::nullopt;
    msg.r = *role;

    const Json* id = memberOf(root, "id");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    msg.id = textOf(*id);

    const Json* a = memberOf(root, "a");
    if (msg.t != MsgType::hello &&
        (!a || !a->is_string() || a->get_ref<const std::string&>().empty()))
        return std::nullopt;

    msg.g = textOrEmpty(memberOf(root, "g"));
    msg.n = textOrEmpty(memberOf(root, "n"));
    msg.l = textOrEmpty(memberOf(root, "l"));

    if (!optionalText(a, msg.a) || !optionalText(memberOf(root, "o"), msg.o) ||
        !optionalText(memberOf(root, "on"), msg.on) || !optionalText(memberOf(root, "ol"), msg.ol))
        return std::nullopt;

    msg.d = isTrue(memberOf(root, "d"));
    msg.u = isTrue(memberOf(root, "u"));
    return msg;
}

} // namespace velmora
