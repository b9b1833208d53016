/*
 * Checks how a certificate text becomes either an offer with its signer or a reason for refusal,
 * and how the outcome of the chain check then becomes a verdict. Most refusal cases take a
 * certificate that passes and change one thing in it, so the reason must come from that change;
 * texts broken in their outer form are written by hand. Reading a certificate only recovers who
 * signed it. Whether that signer may release anything is settled afterwards, in verdictFromChain.
 */
#include "certificate_fixture.h"
#include "test_signer.h"
#include "update/certificate.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using test::kTestChainId;
using test::kTestPlatform;
using Json = nlohmann::ordered_json;

// The platform and chain of a certificate must equal these, while its build must be greater than
// the running one.
const CertificateTarget kTarget{kTestPlatform, kTestChainId, kRunningBuild};

struct ReasonCase {
    const char* name;
    // A function and not a finished text, because the table exists before the test creates its
    // signer.
    std::function<QByteArray(const test::TestSigner&)> certificate;
    QString reason;
    bool reasonIsPrefix = false; // the parser's own message follows
};

// A valid signed object with one edit, signed properly.
std::function<QByteArray(const test::TestSigner&)> edited(std::function<void(Json&)> edit) {
    // The edit is made before signing, so the signature fits the changed text and cannot be the
    // cause of the refusal.
    return [edit](const test::TestSigner& signer) {
        Json object = test::validSignedObject();
        edit(object);
        return test::signedCertificate(signer, test::textOf(object));
    };
}

// A certificate written by hand.
std::function<QByteArray(const test::TestSigner&)> raw(QByteArray text) {
    // The signer is not used. The hand-written texts that carry a signature give just "00" or a
    // number, yet they expect reasons about form, so those checks must come before the signature
    // is recovered.
    return [text](const test::TestSigner&) { return text; };
}

// A valid signed object carrying the given signature text.
std::function<QByteArray(const test::TestSigner&)>
withSignature(std::function<QString(QString)> f) {
    // The function gets the signer's 130 hex digits: 64 for r, 64 for s and 2 for v. The object
    // itself stays valid, so only the altered signature can lead to a refusal.
    return [f](const test::TestSigner& signer) {
        const QByteArray object = test::textOf(test::validSignedObject());
        return test::certificateText(object, f(signer.sign(object)));
    };
}

// Shared by the cases with separators, a space, a capital extension, two dots in a row, a bare
// ".zip" and a trailing line feed. The last one matters if the check is a regular expression,
// since a closing $ also matches just before a final line feed.
QString zipNameReason() {
    return QStringLiteral("zip name is not a plain file name");
}
// One reason covers both fields: a hash of 63 characters or in capitals is refused, and so is a
// size of zero or below.
QString hashReason() {
    return QStringLiteral("zip hash or size is malformed");
}

// Some values sit right at a limit. 18446744073709551615 is the largest unsigned 64-bit number, so
// it is an integer but does not fit a signed one. The running build itself is refused, as newer
// means strictly greater. The signature of 132 characters is as long as 0x with 130 digits but has
// no such prefix, so a check of length alone would let it through. A v of 1f is 31, outside the 27
// and 28 used for recovery. A new check needs a row here with its exact reason.
const ReasonCase kReasons[] = {
    {"not JSON", raw("{\"signed_object\":"), QStringLiteral("certificate does not parse: "), true},
    {"bad UTF-8", raw("{\"signed_object\":\"\xff\",\"signature\":\"00\"}"),
     QStringLiteral("certificate does not parse: "), true},
    {"signed object not JSON", raw(R"({"signed_object":"{\"app\":","signature":"00"})"),
     QStringLiteral("certificate does not parse: "), true},
    {"an array", raw("[1,2]"), QStringLiteral("certificate is not an object")},
    {"signed object given as an object",
     raw(R"({"signed_object":{"app":"quorvik"},"signature":"00"})"),
     QStringLiteral("certificate lacks its two fields")},
    {"no signature", raw(R"({"signed_object":"{}"})"),
     QStringLiteral("certificate lacks its two fields")},
    {"signature a number", raw(R"({"signed_object":"{}","signature":12})"),
     QStringLiteral("certificate lacks its two fields")},
    {"signed object an array", raw(R"({"signed_object":"[1]","signature":"00"})"),
     QStringLiteral("signed object is not an object")},
    {"another app", edited([](Json& o) { o["app"] = "other"; }),
     QStringLiteral("certificate is for another app")},
    {"no app", edited([](Json& o) { o.erase("app"); }),
     QStringLiteral("certificate is for another app")},
    {"another platform", edited([](Json& o) { o["platform"] = "win-x64"; }),
     QStringLiteral("certificate is for another platform")},
    {"another chain", edited([](Json& o) { o["chain_id"] = kTestChainId + 1; }),
     QStringLiteral("certificate is for another chain")},
    {"chain id as text", edited([](Json& o) { o["chain_id"] = "8453"; }),
     QStringLiteral("certificate is for another chain")},
    {"build as text", edited([](Json& o) { o["build"] = "202701010000"; }),
     QStringLiteral("certificate fields have wrong types")},
    {"size as text", edited([](Json& o) { o["zip_size"] = "1234"; }),
     QStringLiteral("certificate fields have wrong types")},
    {"build a real number", edited([](Json& o) { o["build"] = 202701010000.5; }),
     QStringLiteral("certificate fields have wrong types")},
    {"build beyond 64 bits", edited([](Json& o) { o["build"] = 18446744073709551615ull; }),
     QStringLiteral("certificate fields have wrong types")},
    {"version a number", edited([](Json& o) { o["version"] = 12; }),
     QStringLiteral("certificate fields have wrong types")},
    {"no hash", edited([](Json& o) { o.erase("zip_sha256"); }),
     QStringLiteral("certificate fields have wrong types")},
    {"the running build", edited([](Json& o) { o["build"] = kRunningBuild; }),
     QStringLiteral("build 202612160345 is not newer than 202612160345")},
    {"an older build", edited([](Json& o) { o["build"] = 7; }),
     QStringLiteral("build 7 is not newer than 202612160345")},
    {"zip name with a slash", edited([](Json& o) { o["zip_name"] = "a/b.zip"; }), zipNameReason()},
    {"zip name with a backslash", edited([](Json& o) { o["zip_name"] = "a\\b.zip"; }),
     zipNameReason()},
    {"zip name with a space", edited([](Json& o) { o["zip_name"] = "a b.zip"; }), zipNameReason()},
    {"zip name in capitals", edited([](Json& o) { o["zip_name"] = "a.ZIP"; }), zipNameReason()},
    {"zip name with ..", edited([](Json& o) { o["zip_name"] = "a..b.zip"; }), zipNameReason()},
    {"zip name starting ..", edited([](Json& o) { o["zip_name"] = "...zip"; }), zipNameReason()},
    {"zip name alone", edited([](Json& o) { o["zip_name"] = ".zip"; }), zipNameReason()},
    {"zip name with a line feed", edited([](Json& o) { o["zip_name"] = "a.zip\n"; }),
     zipNameReason()},
    {"hash in capitals", edited([](Json& o) { o["zip_sha256"] = std::string(64, 'A'); }),
     hashReason()},
    {"hash too short", edited([](Json& o) { o["zip_sha256"] = std::string(63, 'a'); }),
     hashReason()},
    {"size zero", edited([](Json& o) { o["zip_size"] = 0; }), hashReason()},
    {"size negative", edited([](Json& o) { o["zip_size"] = -5; }), hashReason()},
    {"131 characters", withSignature([](QString s) { return s + QLatin1Char('0'); }),
     QStringLiteral("signature does not recover")},
    {"132 characters", withSignature([](QString s) { return s + QStringLiteral("00"); }),
     QStringLiteral("signature does not recover")},
    {"0x and 131 characters",
     withSignature([](QString s) { return QStringLiteral("0x") + s + QLatin1Char('0'); }),
     QStringLiteral("signature does not recover")},
    {"not hex", withSignature([](QString s) { return s.replace(0, 1, QLatin1Char('g')); }),
     QStringLiteral("signature does not recover")},
    {"v of 31", withSignature([](QString s) { return s.left(128) + QStringLiteral("1f"); }),
     QStringLiteral("signature does not recover")},
    {"r of zero",
     withSignature([](QString s) { return QString(64, QLatin1Char('0')) + s.mid(64); }),
     QStringLiteral("signature does not recover")},
};

TEST(Certificate, EveryCheckGivesItsReason) {
    const test::TestSigner signer;
    for (const auto& c : kReasons) {
        SCOPED_TRACE(c.name);
        const CertificateReading reading = readCertificate(c.certificate(signer), kTarget);
        // A refused certificate must carry no offer at all, so a caller cannot use one by
        // overlooking the reason.
        EXPECT_FALSE(reading.signedOffer);
        if (c.reasonIsPrefix) {
            EXPECT_TRUE(reading.reason.startsWith(c.reason)) << reading.reason.toStdString();
            // The text must go on after the prefix, so a parse failure without the parser's own
            // message fails here.
            EXPECT_GT(reading.reason.size(), c.reason.size());
        } else {
            EXPECT_EQ(reading.reason, c.reason);
        }
    }
}

TEST(Certificate, AValidCertificateNamesItsOfferAndSigner) {
    const test::TestSigner signer;
    Json object = test::validSignedObject();
    // The extra member is part of the signed text and so covered by the signature. It must neither
    // cause a refusal nor change the offer.
    object["notes"] = "other members are ignored";
    const CertificateReading reading =
        readCertificate(test::signedCertificate(signer, test::textOf(object)), kTarget);
    ASSERT_TRUE(reading.signedOffer) << reading.reason.toStdString();
    // These values repeat those of validSignedObject, so the two must be changed together.
    const UpdateOffer expected{202701010000, QStringLiteral("1.2.0"),
                               QStringLiteral("sondrel-1.2.0.zip"), QString(64, QLatin1Char('a')),
                               1234};
    EXPECT_EQ(reading.signedOffer->offer, expected);
    // The certificate has no field for its signer. The address is recovered from the signature and
    // the signed text, and matches only if both are unchanged.
    EXPECT_EQ(reading.signedOffer->signer, signer.address());
}

TEST(Certificate, TheSignatureCoversTheSignedTextAsItCame) {
    const test::TestSigner signer;
    const QByteArray signedText = test::textOf(test::validSignedObject());
    const QString signature = signer.sign(signedText);
    // The same members with other spacing, and in another order.
    const QByteArray spaced = QByteArray::fromStdString(test::validSignedObject().dump(1));
    Json reordered = test::validSignedObject();
    // A copy, since the member is erased before it is put back. An ordered_json keeps the order of
    // insertion, so "app" moves from first to last; a plain nlohmann::json would sort its keys and
    // give the same text again.
    const auto app = reordered["app"];
    reordered.erase("app");
    reordered["app"] = app;
    for (const QByteArray& other : {spaced, test::textOf(reordered)}) {
        const CertificateReading reading =
            readCertificate(test::certificateText(other, signature), kTarget);
        // It still recovers, but to some other key, which the chain does not know.
        if (reading.signedOffer)
            EXPECT_NE(reading.signedOffer->signer, signer.address());
        else
            EXPECT_EQ(reading.reason, QStringLiteral("signature does not recover"));
    }
}

TEST(Certificate, ChainOutcomesDecideTheVerdict) {
    // Made by hand and never signed, because verdictFromChain works on a certificate already read
    // and on the outcome of the chain check passed to it.
    const SignedOffer signedOffer{UpdateOffer{202701010000, QStringLiteral("1.2.0"),
                                              QStringLiteral("a.zip"),
                                              QString(64, QLatin1Char('0')), 1},
                                  QStringLiteral("0x") + QString(40, QLatin1Char('b'))};
    struct Case {
        const char* name;
        // When this is set it decides the verdict. The false beside it then means that no answer
        // was had, and must not be reported as a wrong key.
        std::optional<QString> chainError;
        bool sessionKey;
        QString reason;
    };
    const Case cases[] = {
        {"the chain failed", QStringLiteral("the registry names no account manager"), false,
         QStringLiteral("chain check failed: the registry names no account manager")},
        {"not a session key", std::nullopt, false,
         QStringLiteral("0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb is not a session key of the "
                        "release account")},
        {"a session key", std::nullopt, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateVerdict verdict = verdictFromChain(signedOffer, c.chainError, c.sessionKey);
        EXPECT_EQ(verdict.reason, c.reason);
        // An offer is there exactly when the reason is empty, so a verdict never has both or
        // neither.
        EXPECT_EQ(verdict.offer.has_value(), c.reason.isEmpty());
    }
}

} // namespace
} // namespace velmora
