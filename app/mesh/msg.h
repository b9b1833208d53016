#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmora {

enum class MsgType { hello, alarm, ack, clear };
enum class DeviceRole { desktop, phone };

// One mesh message: what devices of a facility tell each other, on the LAN and via the relay.
struct Msg {
    MsgType t = MsgType::hello;
    QString g;  // sender's group id, empty without a facility key
    QString id; // sender's device id, never empty
    QString n;  // sender's name
    QString l;  // sender's location
    DeviceRole r = DeviceRole::desktop;
    std::optional<QString> a;  // alarm id; absent in a hello
    std::optional<QString> o;  // origin device id (alarm)
    std::optional<QString> on; // origin name (alarm)
    std::optional<QString> ol; // origin location (alarm)
    bool d = false;            // drill
    bool u = false;            // the sender asks for unicast copies

    // Compact UTF-8 JSON with the keys in wire order.
    QByteArray encode() const;
    // The message, or nothing when the bytes are not an acceptable message; never throws.
    static std::optional<Msg> decode(QByteArrayView bytes);

    bool operator==(const Msg&) const = default;

private:
    static std::optional<Msg> decodeJson(QByteArrayView bytes);
};

QString nameOf(MsgType type);
QString nameOf(DeviceRole role);

} // namespace velmora
