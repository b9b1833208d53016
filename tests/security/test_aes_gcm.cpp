/*
 * Checks aes256GcmSeal and aes256GcmOpen against known results, then with altered input, then in
 * alternation. The vectors are written as hex and feed all three tests: the first seals and opens
 * each of them, the second takes one and changes a single input at a time, and the third mixes
 * good and failing calls to show that none affects the next. Both functions return an optional
 * that is empty when they refuse.
 */
#include "security/aes_gcm.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

using namespace velmora::detail;

namespace {

// The fields are lower-case hex, which is what toHex() gives for the comparison. The last one
// holds the ciphertext followed by the 16-byte tag, so with an empty plaintext it is the tag
// alone, 32 digits.
struct GcmVector {
    const char* name;
    const char* key;
    const char* nonce;
    const char* aad;
    const char* plaintext;
    const char* ciphertextAndTag;
};

// McGrew and Viega, "The Galois/Counter Mode of Operation", test cases 13, 14 and 16 (AES-256).
const GcmVector kGcmVectors[] = {
    {"case 13: empty", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"case 14: one block", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
    {"case 16: with associated data",
     "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449"
     "a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b105"
     "6828838c5f61e6393ba7a0abcc9f66276fc6ece0f4e1768cddf8853bb2d551b"},
};

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST(AesGcm, MatchesThePublishedVectors) {
    for (const GcmVector& v : kGcmVectors) {
        SCOPED_TRACE(v.name);
        const std::optional<QByteArray> sealed =
            aes256GcmSeal(hex(v.key), hex(v.nonce), hex(v.aad), hex(v.plaintext));
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(sealed->toHex(), QByteArray(v.ciphertextAndTag));
        const std::optional<QByteArray> opened =
            aes256GcmOpen(hex(v.key), hex(v.nonce), hex(v.aad), hex(v.ciphertextAndTag));
        // In case 13 this is a filled optional holding an empty array: a message without text is a
        // success, not a refusal.
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, hex(v.plaintext));
    }
}

TEST(AesGcm, RefusesWhatDoesNotVerify) {
    // Case 16 is the one vector with associated data, which the checks on altered and dropped data
    // need.
    const GcmVector& v = kGcmVectors[2];
    const QByteArray key = hex(v.key);
    const QByteArray nonce = hex(v.nonce);
    const QByteArray aad = hex(v.aad);
    const QByteArray sealed = hex(v.ciphertextAndTag);
    QByteArray otherKey = key;
    // One bit is enough. Writing to the copy detaches it from `key`, which stays as it was.
    otherKey[0] = char(otherKey[0] ^ 1);
    QByteArray otherNonce = nonce;
    otherNonce[11] = char(otherNonce[11] ^ 1);
    QByteArray otherAad = aad;
    otherAad[0] = char(otherAad[0] ^ 0x80);

    EXPECT_FALSE(aes256GcmOpen(otherKey, nonce, aad, sealed));
    EXPECT_FALSE(aes256GcmOpen(key, otherNonce, aad, sealed));
    EXPECT_FALSE(aes256GcmOpen(key, nonce, otherAad, sealed));
    EXPECT_FALSE(aes256GcmOpen(key, nonce, QByteArray(), sealed));
    // Covers each of the 76 bytes, 60 of ciphertext and 16 of tag, so damage in either part has to
    // be noticed.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray flipped = sealed;
        flipped[i] = char(flipped[i] ^ 0x01);
        EXPECT_FALSE(aes256GcmOpen(key, nonce, aad, flipped)) << "byte " << i;
    }
    // Fifteen bytes cannot even hold a tag. With one byte cut off the end, the length is possible
    // but the last 16 bytes are no longer the tag.
    EXPECT_FALSE(aes256GcmOpen(key, nonce, aad, sealed.first(15)));
    EXPECT_FALSE(aes256GcmOpen(key, nonce, aad, sealed.chopped(1)));
    // Only 32-byte keys and 12-byte nonces are taken.
    EXPECT_FALSE(aes256GcmSeal(key.first(16), nonce, aad, QByteArray("x")));
    EXPECT_FALSE(aes256GcmSeal(key, nonce + nonce, aad, QByteArray("x")));
    EXPECT_FALSE(aes256GcmOpen(key, nonce.first(8), aad, sealed));
}

// The context kept between messages carries nothing over: keys alternate, and a message that
// fails to open, under the same key or another, leaves the next one unharmed.
TEST(AesGcm, MessagesInAnyOrderGiveTheSameResults) {
    // With more than one round, the calls for the last vector are also followed by those for the
    // first.
    for (int round = 0; round < 3; ++round) {
        for (const GcmVector& v : kGcmVectors) {
            SCOPED_TRACE(v.name);
            const QByteArray key = hex(v.key);
            QByteArray forged = hex(v.ciphertextAndTag);
            // Changes the last byte of the tag, which is there even when the ciphertext is empty.
            forged[forged.size() - 1] = char(forged[forged.size() - 1] ^ 1);
            QByteArray otherKey = key;
            otherKey[31] = char(otherKey[31] ^ 1);

            EXPECT_FALSE(aes256GcmOpen(key, hex(v.nonce), hex(v.aad), forged));
            // An empty optional never equals a value, so a refusal fails this check as well as a
            // wrong plaintext does.
            EXPECT_EQ(aes256GcmOpen(key, hex(v.nonce), hex(v.aad), hex(v.ciphertextAndTag)),
                      hex(v.plaintext));
            EXPECT_FALSE(
                aes256GcmOpen(otherKey, hex(v.nonce), hex(v.aad), hex(v.ciphertextAndTag)));
            EXPECT_EQ(aes256GcmOpen(key, hex(v.nonce), hex(v.aad), hex(v.ciphertextAndTag)),
                      hex(v.plaintext));
            EXPECT_EQ(aes256GcmSeal(key, hex(v.nonce), hex(v.aad), hex(v.plaintext))->toHex(),
                      QByteArray(v.ciphertextAndTag));
            EXPECT_NE(aes256GcmSeal(otherKey, hex(v.nonce), hex(v.aad), hex(v.plaintext)),
                      hex(v.ciphertextAndTag));
        }
    }
}

} // namespace
