#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace velmora {

// The relay's own key: it signs every request and names the facility at the relay, while the
// mesh packets stay sealed under the facility key, which the relay never sees.
QByteArray relayKeyOf(const QString& normalCode);
// Lowercase hex of the key's SHA-256: the facility's name at the relay.
QString relayGroupOf(QByteArrayView relayKey);
// Lowercase hex HMAC over the MAC label, group, "|", ts, "|" and the base64 body.
QString relayMacOf(QByteArrayView relayKey, const QString& group, qint64 ts, const QString& b);

// Compact UTF-8 JSON, non-ASCII written as it is; invalid UTF-8 is replaced, never thrown on.
QByteArray compactJson(const nlohmann::ordered_json& value);

// The signed wrapper {"g","ts","b","m"} around `body`, plus "k" (the key itself) when
// `withKey` is set, which only a registration does.
nlohmann::ordered_json sealForRelay(QByteArrayView relayKey, const nlohmann::ordered_json& body,
                                    const QDateTime& time, bool withKey = false);

} // namespace velmora
