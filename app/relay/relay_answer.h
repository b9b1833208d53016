#pragma once

#include "mesh/remote_device.h"

#include <nlohmann/json.hpp>

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

// Answers larger than this are refused: a relay answer lists one facility's state.
inline constexpr qsizetype kMaxRelayAnswerBytes = 4 << 20;
// The deepest an answer nests: the answer, "active", one alarm, its "acks".
inline constexpr int kMaxRelayAnswerDepth = 4;
// The most arrays and objects, and members and elements, an answer may hold: a relay lists at
// most 500 devices and 200 alarms of a facility, about 1,000 and 16,000 of them within the
// byte cap. What a parse builds stays within a few times the cap.
inline constexpr qsizetype kMaxRelayAnswerStructures = 8192;
inline constexpr qsizetype kMaxRelayAnswerValues = 65536;

// The answer body as a JSON object; nothing for bad UTF-8, bad JSON, any other JSON value,
// bytes after the JSON text, nesting deeper than the answer's own, more structures or values
// than an answer holds, or an oversized body.
std::optional<nlohmann::ordered_json> parseRelayAnswer(QByteArrayView body);

// One entry of a watch answer's "devices"; members that are missing or null give empty values.
// Nothing when the entry is not an object or a text member holds anything but a string.
std::optional<RemoteDevice> remoteDeviceFromJson(const nlohmann::ordered_json& entry);

// The sealed alarm packets of an answer's "active" list.
QStringList activePacketsOf(const nlohmann::ordered_json& answer);

// What a watch answer says, with members of the wrong type read as empty and entries whose
// texts are not strings left out.
struct WatchAnswer {
    // A packet and the text that names it in the delivered set ("ack|alarm|device", "clear|alarm").
    struct Named {
        QString name;
        QString packet;
    };
    qint64 version = 0;
    QList<RemoteDevice> devices; // without this device itself
    std::vector<Named> acks;     // without this device's own acknowledgements
    std::vector<Named> clears;
};
WatchAnswer readWatchAnswer(const nlohmann::ordered_json& answer, const QString& ownDeviceId);

} // namespace velmora
