#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace velmora::relay {

inline constexpr qsizetype kStoreKeyBytes = 32;

// A facility's relay key as the store keeps it: AES-256-GCM under the relay's own store key, a
// fresh nonce first, the group as associated data so a sealed key moved to another row does not
// open. Nothing when the store key has the wrong size.
[[nodiscard]] std::optional<QByteArray> sealRelayKey(QByteArrayView storeKey, const QString& group,
                                                     QByteArrayView relayKey);
// The relay key, or nothing when `sealed` was not made by `sealRelayKey` with this store key and
// group.
[[nodiscard]] std::optional<QByteArray> openRelayKey(QByteArrayView storeKey, const QString& group,
                                                     QByteArrayView sealed);

} // namespace velmora::relay
