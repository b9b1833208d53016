/*
 * Computes HMAC-SHA256 as an outer hash over the outer-padded key and the digest of the
 * inner-padded key plus the message.
 */
#include "sha256.h"

#include <array>

namespace velmora {

QByteArray hmacSha256(QByteArrayView key, QByteArrayView message) {
    constexpr qsizetype kBlock = 64;
    // Starts as zeros, which pad a key shorter than the block.
    std::array<char, kBlock> padded{};
    // A 64-byte key is used as is; one of 65 is hashed to 32 bytes. useKey only views hashedKey,
    // so both must stay in scope.
    const QByteArray hashedKey = key.size() > kBlock ? sha256(key) : QByteArray();
    const QByteArrayView useKey = key.size() > kBlock ? QByteArrayView(hashedKey) : key;
    std::copy(useKey.begin(), useKey.end(), padded.begin());

    std::array<char, kBlock> innerPad;
    std::array<char, kBlock> outerPad;
    for (qsizetype i = 0; i < kBlock; ++i) {
        innerPad[i] = static_cast<char>(padded[i] ^ 0x36);
        outerPad[i] = static_cast<char>(padded[i] ^ 0x5c);
    }

    Sha256 inner;
    inner.update(QByteArrayView(innerPad.data(), kBlock));
    inner.update(message);
    const QByteArray innerDigest = inner.finish();

    Sha256 outer;
    outer.update(QByteArrayView(outerPad.data(), kBlock));
    outer.update(innerDigest);
    return outer.finish();
}

} // namespace velmora
