/*
 * Makes secp256k1 keys and signs messages with them in the r, s, v form Ethereum uses, so tests
 * can produce signatures from a known address. The constructors settle the secret first and derive
 * the address from it once; sign() later uses the same secret, so signature and address belong
 * together. certificateText() then puts the signed bytes and the signature into one JSON text.
 */
#include "test_signer.h"

#include "update/eip191.h"
#include "update/eth_abi.h"

#include <nlohmann/json.hpp>
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <QRandomGenerator>

#include <stdexcept>

namespace velmora::test {

namespace {

secp256k1_context* context() {
    static secp256k1_context* const ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    return ctx;
}

QString addressOf(const std::array<unsigned char, 32>& secret) {
    secp256k1_pubkey key;
    if (!secp256k1_ec_pubkey_create(context(), &key, secret.data()))
        throw std::runtime_error("not a secp256k1 secret key");
    // Uncompressed form is one prefix byte followed by 64 bytes of x and y. The hash covers those
    // 64, hence point + 1, and its last 40 hex digits (20 bytes) form the address.
    unsigned char point[65];
    size_t length = sizeof point;
    secp256k1_ec_pubkey_serialize(context(), point, &length, &key, SECP256K1_EC_UNCOMPRESSED);
    return QStringLiteral("0x") +
           keccakHex(QByteArray(reinterpret_cast<const char*>(point + 1), 64)).right(40);
}

} // namespace

TestSigner::TestSigner() {
    // Zero and numbers from the curve order upwards are not valid keys, so the bytes are drawn
    // again until the library accepts them.
    do {
        for (auto& byte : _secret)
            byte = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
    } while (!secp256k1_ec_seckey_verify(context(), _secret.data()));
    _address = addressOf(_secret);
}

TestSigner::TestSigner(const std::array<unsigned char, 32>& secret)
    : _secret(secret), _address(addressOf(secret)) {}

QString TestSigner::sign(const QByteArray& message) const {
    const QByteArray hash = eip191Hash(message);
    secp256k1_ecdsa_recoverable_signature signature;
    secp256k1_ecdsa_sign_recoverable(context(), &signature,
                                     reinterpret_cast<const unsigned char*>(hash.constData()),
                                     _secret.data(), nullptr, nullptr);
    unsigned char rs[64];
    int recoveryId = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(context(), rs, &recoveryId, &signature);
    QByteArray bytes(reinterpret_cast<const char*>(rs), 64);
    // Recovery id 0 becomes 27 and 1 becomes 28.
    bytes.append(char(27 + recoveryId));
    return QString::fromLatin1(bytes.toHex());
}

QByteArray certificateText(const QByteArray& signedObject, const QString& signature) {
    nlohmann::ordered_json certificate;
    // Stored as a JSON string, not as a nested object: parsing the certificate gives back exactly
    // the bytes that were signed.
    certificate["signed_object"] = signedObject.toStdString();
    certificate["signature"] = signature.toStdString();
    return QByteArray::fromStdString(certificate.dump());
}

} // namespace velmora::test
