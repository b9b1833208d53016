#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmora::relay {

// One request wrapper as a device posts it: facility group, time, the base64 body text that the
// MAC covers, the MAC, the relay key on registrations, and the body it carries.
struct SignedRequest {
    QString group;                 // 64 lowercase hex
    qint64 ts = 0;                 // ms since the epoch, the sender's clock
    QByteArray bodyText;           // "b" exactly as sent
    QByteArray mac;                // "m", 64 lowercase hex
    std::optional<QByteArray> key; // "k" decoded, when present
    nlohmann::ordered_json body;   // "b" decoded: always an object
};

// Nothing unless the bytes are strict UTF-8 JSON of that shape and no other member, "ts" is a
// time between the epoch and the year 10000, "b" decodes to a JSON object and "k", when
// present, to 32 bytes.
[[nodiscard]] std::optional<SignedRequest> parseSignedRequest(QByteArrayView bytes);

// Whether "m" is the MAC of the request under `key` (compared in constant time).
[[nodiscard]] bool macMatches(const SignedRequest& request, QByteArrayView key);

// The group a relay key names.
[[nodiscard]] QString groupOfKey(QByteArrayView key);

} // namespace velmora::relay
