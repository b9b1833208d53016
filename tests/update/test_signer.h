#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace velmora::test {

// A secp256k1 key made for one test, signing personal messages as an Ethereum wallet does.
class TestSigner {
public:
    TestSigner();                                                     // a fresh random key
    explicit TestSigner(const std::array<unsigned char, 32>& secret); // a chosen key

    // "0x" and 40 lowercase hex digits.
    QString address() const { return _address; }

    // r, s and v (27 or 28) in hex without "0x": 130 characters.
    QString sign(const QByteArray& message) const;

private:
    std::array<unsigned char, 32> _secret{};
    QString _address;
};

// The certificate text around a signed object, signed by `signer` (or with `signature`).
QByteArray certificateText(const QByteArray& signedObject, const QString& signature);

} // namespace velmora::test
