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
    return QString::fromUtf8(text.text.data(), static_cast<qsizetype>(text.text.size()));
}

QString textOrEmpty(const Member* member) {
    return member && member->isText() ? textOf(*member) : QString();
}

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
    // The JSON parser would quietly skip a byte order mark; a message never has one.
    if (bytes.startsWith("\xef\xbb\xbf"))
        return std::nullopt;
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
    msg.t = *type;
    const auto role = enumOf<DeviceRole>(root->find("r"), kRoleNames);
    if (!role)
        return std::nullopt;
    msg.r = *role;

    const Member* id = root->find("id");
    if (!id || !id->isText() || id->text.empty())
        return std::nullopt;
    msg.id = textOf(*id);

    const Member* a = root->find("a");
    if (msg.t != MsgType::hello && (!a || !a->isText() || a->text.empty()))
        return std::nullopt;

    msg.g = textOrEmpty(root->find("g"));
    msg.n = textOrEmpty(root->find("n"));
    msg.l = textOrEmpty(root->find("l"));

    if (!optionalText(a, msg.a) || !optionalText(root->find("o"), msg.o) ||
        !optionalText(root->find("on"), msg.on) || !optionalText(root->find("ol"), msg.ol))
        return std::nullopt;

    msg.d = isTrue(root->find("d"));
    msg.u = isTrue(root->find("u"));
    return msg;
}

} // namespace velmora
