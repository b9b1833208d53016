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
    MsgType type = MsgType::hello;
    QString groupId;  // empty without a facility key
    QString senderId; // never empty
    QString senderName;
    QString senderLocation;
    DeviceRole senderRole = DeviceRole::desktop;
    std::optional<QString> alarmId;        // absent in a hello
    std::optional<QString> originId;       // the device that raised the alarm (alarm)
    std::optional<QString> originName;     // (alarm)
    std::optional<QString> originLocation; // (alarm)
    bool drill = false;
    bool wantsUnicast = false; // the sender asks for unicast copies

    // Compact UTF-8 JSON with the keys in wire order: the one-letter keys live only in the
    // encoder and the decoder.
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
