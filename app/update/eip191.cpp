#include "update/eip191.h"

#include "update/eth_abi.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <QCryptographicHash>

namespace velmora {

namespace {

// One context for the whole process; recovery only reads it.
const secp256k1_context* context() {
    static const secp256k1_context* const ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    return ctx;
}

} // namespace

QByteArray eip191Hash(const QByteArray& message) {
    const QByteArray prefixed = QByteArrayLiteral("\x19"
                                                  "Ethereum Signed Message:\n") +
                                QByteArray::number(message.size()) + message;
    return QCryptographicHash::hash(prefixed, QCryptographicHash::Keccak_256);
}

std::optional<QString> recoverEip191Signer(const QByteArray& message, const QString& signature) {
    QString hex = signature;
    if (hex.startsWith(QLatin1String("0x")))
        hex.remove(0, 2);
    if (hex.size() != 130 || !isHexText(hex))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    int v = static_cast<unsigned char>(bytes[64]);
    if (v <= 26)
        v += 27;
    const int recoveryId = v - 27;
    if (recoveryId < 0 || recoveryId > 3)
        return std::nullopt;

    const auto* ctx = context();
    const auto* rs = reinterpret_cast<const unsigned char*>(bytes.constData());
    secp256k1_ecdsa_recoverable_signature recoverable;
    if (!secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &recoverable, rs, recoveryId))
        return std::nullopt;
    // A high s is the malleable twin of a valid signature: only the low form counts.
    secp256k1_ecdsa_signature plain;
    secp256k1_ecdsa_recoverable_signature_convert(ctx, &plain, &recoverable);
    if (secp256k1_ecdsa_signature_normalize(ctx, nullptr, &plain))
        return std::nullopt;

    const QByteArray hash = eip191Hash(message);
    secp256k1_pubkey key;
    if (!secp256k1_ecdsa_recover(ctx, &key, &recoverable,
                                 reinterpret_cast<const unsigned char*>(hash.constData())))
        return std::nullopt;
    unsigned char point[65];
    size_t length = sizeof point;
    secp256k1_ec_pubkey_serialize(ctx, point, &length, &key, SECP256K1_EC_UNCOMPRESSED);
    // The address is the low 20 bytes of the Keccak-256 of the point without its 0x04 tag.
    const QByteArray xy(reinterpret_cast<const char*>(point + 1), 64);
    return QStringLiteral("0x") + keccakHex(xy).right(40);
}

} // namespace velmora
