/*
 * Checks that an EIP-191 signature leads back to the address that made it, and that malformed or
 * ambiguous forms give nothing. A test signer signs a message, the cases rewrite the hex text of
 * that signature, and recovery has to return the signer's address or no value.
 */
#include "test_signer.h"
#include "update/eip191.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

// secp256k1's order n, to make the high-s twin of a signature.
QByteArray highS(const QByteArray& s) {
    static const QByteArray n =
        QByteArray::fromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
    QByteArray out(32, 0);
    // Subtracts s from n by hand, from the last byte to the first. For 0x41 - 0x50 the difference
    // is -15, so 241 is stored and 1 is borrowed from the byte before.
    int borrow = 0;
    for (int i = 31; i >= 0; --i) {
        // Where char is signed, a byte such as 0xff would read as -1 without these casts.
        int d =
            int(static_cast<unsigned char>(n[i])) - int(static_cast<unsigned char>(s[i])) - borrow;
        borrow = d < 0;
        out[i] = char(d < 0 ? d + 256 : d);
    }
    return out;
}

TEST(Eip191, TheAddressOfSecretKeyOneIsEthereums) {
    std::array<unsigned char, 32> one{};
    // The number is big-endian, so the last byte makes the key 1.
    one[31] = 1;
    EXPECT_EQ(test::TestSigner(one).address(),
              QStringLiteral("0x7e5f4552091a69125d5dfcb7b8c2659029395bdf"));
}

TEST(Eip191, SignatureFormsRecoverTheSignerOrNothing) {
    const test::TestSigner signer;
    const QByteArray message = "{\"app\":\"quorvik\"}";
    const QString signature = signer.sign(message); // v is 27 or 28
    const int v = signature.right(2).toInt(nullptr, 16);

    struct Case {
        const char* name;
        QString signature;
        bool recovers;
    };
    // Padded to two digits, so a v of 28 becomes "01" and the length stays 130.
    const QString vLow = QStringLiteral("%1").arg(v - 27, 2, 16, QLatin1Char('0'));
    // 55 - v swaps 27 and 28.
    const QString flippedV = QStringLiteral("%1").arg(55 - v, 2, 16, QLatin1Char('0'));
    const QByteArray s = QByteArray::fromHex(signature.mid(64, 64).toLatin1());
    // Negating s and flipping v gives a signature that is mathematically valid for the same key.
    // It has to be refused by a rule of its own, because recovery would succeed.
    const QString twin = signature.left(64) + QString::fromLatin1(highS(s).toHex()) + flippedV;
    // 132 characters are right only when the first two are 0x, so length alone cannot decide.
    const Case cases[] = {
        {"as signed", signature, true},
        {"with 0x", QStringLiteral("0x") + signature, true},
        {"in capitals", signature.toUpper(), true},
        {"v as 0 or 1", signature.left(128) + vLow, true},
        {"0x twice", QStringLiteral("0x0x") + signature, false},
        {"131 characters", signature + QLatin1Char('0'), false},
        {"132 characters", signature + QStringLiteral("00"), false},
        {"129 characters", signature.left(129), false},
        {"empty", QString(), false},
        {"a space inside", signature.left(10) + QLatin1Char(' ') + signature.mid(11), false},
        {"v of 35", signature.left(128) + QStringLiteral("23"), false},
        {"the high-s twin", twin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recovered = recoverEip191Signer(message, c.signature);
        if (c.recovers)
            EXPECT_EQ(recovered, signer.address());
        else
            EXPECT_FALSE(recovered);
    }
}

TEST(Eip191, AnotherMessageRecoversAnotherKey) {
    const test::TestSigner signer;
    const QString signature = signer.sign("one text");
    const auto recovered = recoverEip191Signer("another text", signature);
    // Recovery does not fail for a foreign text, it yields some other address. A caller therefore
    // has to compare the address and not just test for a value.
    ASSERT_TRUE(recovered);
    EXPECT_NE(*recovered, signer.address());
}

} // namespace
} // namespace velmora
