/*
 * Derives the relay credentials from a facility code and signs request bodies with them. The code
 * gives the key, the key gives the group name, and sealForRelay ties group, time and body together
 * under an HMAC made with that key.
 */
#include "relay/relay_seal.h"

#include "security/sha256.h"

#include <velmora/build_config.h>

namespace velmora {

using nlohmann::ordered_json;

QByteArray relayKeyOf(const QString& normalCode) {
    const auto label = build::kRelayKeyLabel;
    return sha256(QByteArray(label.data(), qsizetype(label.size())) + normalCode.toUtf8());
}

QString relayGroupOf(QByteArrayView relayKey) {
    return hexOf(sha256(relayKey));
}

QString relayMacOf(QByteArrayView relayKey, const QString& group, qint64 ts, const QString& b) {
    const auto label = build::kRelayMacLabel;
    // The MAC covers the base64 text, not the JSON inside it, so key order and spacing need no
    // agreement. For the body {} and ts 5, the label and group are followed by "|5|e30=".
    const QByteArray message = QByteArray(label.data(), qsizetype(label.size())) + group.toUtf8() +
                               '|' + QByteArray::number(ts) + '|' + b.toUtf8();
    return hexOf(hmacSha256(relayKey, message));
}

QByteArray compactJson(const ordered_json& value) {
    return QByteArray::fromStdString(
        value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

ordered_json sealForRelay(QByteArrayView relayKey, const ordered_json& body, const QDateTime& time,
                          bool withKey) {
    const QString group = relayGroupOf(relayKey);
    // The same millisecond value goes into the MAC and the wrapper; reading the time twice could
    // make them differ.
    const qint64 ts = time.toMSecsSinceEpoch();
    const QString b = QString::fromLatin1(compactJson(body).toBase64());
    ordered_json wrapper{{"g", group.toStdString()},
                         {"ts", ts},
                         {"b", b.toStdString()},
                         {"m", relayMacOf(relayKey, group, ts, b).toStdString()}};
    if (withKey)
        wrapper["k"] = relayKey.toByteArray().toBase64().toStdString();
    return wrapper;
}

} // namespace velmora
