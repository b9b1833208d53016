/*
 * Checks hmacSha256 against the RFC 4231 vectors and pins the key length at which a key starts to
 * be replaced by its own digest. The table test compares hex text, while the boundary test
 * compares raw MACs with each other and so needs no published value.
 */
#include "security/sha256.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace velmora;

namespace {

struct HmacCase {
    const char* name;
    QByteArray key;
    QByteArray message;
    const char* mac; // case 5 is published truncated to 128 bits
};

// Gives the 25 bytes 0x01 to 0x19 in rising order, which the table takes as the key of case 4.
QByteArray rfcKey4() {
    QByteArray key;
    for (char i = 1; i <= 25; ++i)
        key.append(i);
    return key;
}

// RFC 4231 section 4, HMAC-SHA-256.
const HmacCase kRfc4231[] = {
    {"case 1", QByteArray(20, '\x0b'), QByteArray("Hi There"),
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"case 2", QByteArray("Jefe"), QByteArray("what do ya want for nothing?"),
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"case 3", QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {"case 4", rfcKey4(), QByteArray(50, '\xcd'),
     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"case 5", QByteArray(20, '\x0c'), QByteArray("Test With Truncation"),
     "a3b6167473100ee06e0c796c2955552b"},
    {"case 6: key longer than a block", QByteArray(131, '\xaa'),
     QByteArray("Test Using Larger Than Block-Size Key - Hash Key First"),
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"case 7: key and message longer than a block", QByteArray(131, '\xaa'),
     QByteArray("This is a test using a larger than block-size key and a larger than block-size "
                "data. The key needs to be hashed before being used by the HMAC algorithm."),
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
};

TEST(HmacSha256, GivesTheRfc4231Values) {
    for (const HmacCase& c : kRfc4231) {
        SCOPED_TRACE(c.name);
        const QString mac = hexOf(hmacSha256(c.key, c.message));
        // The length is checked apart from the digits because left() below would also accept a
        // longer text with the right start.
        ASSERT_EQ(mac.size(), 64);
        const QString expected = QString::fromLatin1(c.mac);
        // Case 5 lists 32 hex digits, so the first 32 of the 64 are compared; the other cases list
        // 64 and are compared whole.
        EXPECT_EQ(mac.left(expected.size()), expected);
    }
}

// Keys of exactly a block are used as they are; one byte more and they are hashed first.
TEST(HmacSha256, HashesOnlyKeysLongerThanABlock) {
    const QByteArray message("m");
    const QByteArray block(64, 'k');
    const QByteArray longer(65, 'k');
    // A 32-byte digest is short enough to serve as a key unchanged. If the 64-byte key were hashed
    // first, both sides would use the same key and the MACs would be equal.
    EXPECT_NE(hmacSha256(block, message), hmacSha256(sha256(block), message));
    EXPECT_EQ(hmacSha256(longer, message), hmacSha256(sha256(longer), message));
}

} // namespace
