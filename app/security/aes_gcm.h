#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace velmora::detail {

inline constexpr qsizetype kAesGcmKeySize = 32;
inline constexpr qsizetype kAesGcmNonceSize = 12;
inline constexpr qsizetype kAesGcmTagSize = 16;

// AES-256-GCM with a 12-byte nonce: the ciphertext followed by the 16-byte tag, or nothing when
// the key or nonce has the wrong size or the library fails.
std::optional<QByteArray> aes256GcmSeal(QByteArrayView key, QByteArrayView nonce,
                                        QByteArrayView aad, QByteArrayView plaintext);
// The plaintext, or nothing when the tag does not verify or the sizes are wrong.
std::optional<QByteArray> aes256GcmOpen(QByteArrayView key, QByteArrayView nonce,
                                        QByteArrayView aad, QByteArrayView sealed);

} // namespace velmora::detail
