/*
 * Checks how a FacilityKey is derived from a typed code and how it seals and opens envelopes, JSON
 * objects with the members p, v, g, ts, n and c. Results are compared with OpenSSL's SHA-256 and
 * with referenceSeal and referenceOpen, because a mistake made alike in seal and open would cancel
 * out in a round trip. Craft builds authentic envelopes, which with(), without() and edited()
 * alter, and OpenRefuses expects open to give nothing for the envelopes in kRejections.
 */
#include "gcm_reference.h"
#include "security/facility_key.h"

#include <velmora/build_config.h>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace velmora;
using velmora::testing_gcm::referenceOpen;
using velmora::testing_gcm::referenceSeal;
using Json = nlohmann::ordered_json;

namespace {

const QString kTypedCode = QStringLiteral("7K3M-9QXT-2VWR-8HNP-4CZD");
// Differs from the first code in its last symbol only, so one symbol has to be enough for another
// key and another group id.
const QString kOtherTypedCode = QStringLiteral("7K3M-9QXT-2VWR-8HNP-4CZE");
constexpr qint64 kTs = 1'700'000'000'123;
// 100 million days of 86,400,000 ms each. This value is still accepted, on either side of the
// epoch, and one more is not.
constexpr qint64 kLatestTs = 8'640'000'000'000'000;
const QByteArray kPayload("{\"t\":\"alarm\",\"id\":\"dev-1700000000123\"}");

// Made on the first call and shared by the tests after that. The optional is dereferenced
// unchecked, so the typed code must stay a valid one.
const FacilityKey& ownKey() {
    static const FacilityKey key = *FacilityKey::fromCode(kTypedCode);
    return key;
}
const FacilityKey& otherKey() {
    static const FacilityKey key = *FacilityKey::fromCode(kOtherTypedCode);
    return key;
}

QDateTime timeAt(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QByteArray referenceDigest(const QByteArray& data) {
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), size);
}

// The associated data that the tag covers besides the payload. The time comes as text, so a test
// can also use a number that no signed 64-bit integer holds.
QByteArray aadFor(const QString& groupId, const std::string& ts) {
    return "bex41|3|" + groupId.toUtf8() + '|' + QByteArray::fromStdString(ts);
}

std::string b64(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

// An envelope built without the code under test: authentic for `ownKey` unless changed later.
struct Craft {
    std::string tsText = std::to_string(kTs); // as it enters the associated data
    QByteArray nonce = QByteArray::fromHex("00112233445566778899aabb");
    QByteArray payload = kPayload;

    // Seals with `tsText` but writes kTs as `ts`. Whoever changes `tsText` must therefore set `ts`
    // in the result too, or the envelope fails on its tag before the rule under test comes into
    // play.
    Json envelope() const {
        const QByteArray sealed =
            referenceSeal(ownKey().key(), nonce, aadFor(ownKey().groupId(), tsText), payload);
        // ordered_json keeps the members in the order they are added here.
        Json j;
        j["p"] = "bex41";
        j["v"] = 3;
        j["g"] = ownKey().groupId().toStdString();
        j["ts"] = kTs;
        j["n"] = b64(nonce);
        j["c"] = b64(sealed);
        return j;
    }
};

QByteArray bytesOf(const Json& j) {
    return QByteArray::fromStdString(j.dump());
}

// Nothing is sealed again after the change, so `c` and its tag still belong to the original
// values.
QByteArray with(const char* member, const Json& value) {
    Json j = Craft().envelope();
    j[member] = value;
    return bytesOf(j);
}

QByteArray without(const char* member) {
    Json j = Craft().envelope();
    j.erase(member);
    return bytesOf(j);
}

// Replaces the first occurrence of `from` in an authentic envelope's text.
QByteArray edited(const QByteArray& from, const QByteArray& to) {
    // Working on the text allows what dump() would not write, such as a number in exponent form or
    // bytes that are not UTF-8.
    QByteArray text = bytesOf(Craft().envelope());
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return text.replace(at, from.size(), to);
}

// Returns the base64 text as it stands in the member, without decoding it.
QByteArray sealedTextOf(const Json& j, const char* member) {
    return QByteArray::fromStdString(j[member].get<std::string>());
}

// The digest is taken over the label and the 20 symbols without dashes, although the key was made
// from the dashed form. The group id is the first 12 hex digits, 6 bytes, of a second digest. It
// is written openly into `g`, so the labels must differ: with the same label it would be the
// beginning of the key.
TEST(FacilityKey, DerivesKeyAndGroupIdFromTheLabelledCode) {
    const QByteArray code("7K3M9QXT2VWR8HNP4CZD");
    const QByteArray keyLabel(build::kFacilityKeyLabel.data(), build::kFacilityKeyLabel.size());
    const QByteArray groupLabel(build::kGroupIdLabel.data(), build::kGroupIdLabel.size());
    EXPECT_EQ(ownKey().key(), referenceDigest(keyLabel + code));
    EXPECT_EQ(ownKey().groupId().toLatin1(), referenceDigest(groupLabel + code).toHex().left(12));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(ownKey().groupId()).hasMatch());
    EXPECT_NE(otherKey().key(), ownKey().key());
    EXPECT_NE(otherKey().groupId(), ownKey().groupId());
}

TEST(FacilityKey, SpellingsOfOneCodeGiveOneKey) {
    const QString spellings[] = {
        QStringLiteral("7K3M9QXT2VWR8HNP4CZD"),     QStringLiteral("7k3m-9qxt-2vwr-8hnp-4czd"),
        QStringLiteral("7K3M 9QXT 2VWR 8HNP 4CZD"), QStringLiteral(" 7k3m9qxt\t2vwr-8hnp\n4czd "),
        QStringLiteral("7K3M-9QXT-2VWR-8HNP-4CZD"),
    };
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        const std::optional<FacilityKey> key = FacilityKey::fromCode(spelling);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->key(), ownKey().key());
        EXPECT_EQ(key->groupId(), ownKey().groupId());
    }
    // O/0, I/L/1 and U/V are one symbol each.
    const auto confusable = FacilityKey::fromCode(QStringLiteral("O1L0-I1UV-0000-0000-0000"));
    // Symbol by symbol, O1L0 becomes 0110 and I1UV becomes 11VV.
    const auto plain = FacilityKey::fromCode(QStringLiteral("0110-11VV-0000-0000-0000"));
    ASSERT_TRUE(confusable && plain);
    EXPECT_EQ(confusable->key(), plain->key());
    EXPECT_EQ(confusable->groupId(), plain->groupId());
}

TEST(FacilityKey, NoKeyFromATextThatIsNotACode) {
    // No symbols, 19 symbols, 21 symbols, and a separator that is not accepted.
    for (const char* text :
         {"", "7K3M-9QXT-2VWR-8HNP-4CZ", "7K3M-9QXT-2VWR-8HNP-4CZD-0", "7K3M_9QXT_2VWR_8HNP_4CZD"})
        EXPECT_FALSE(FacilityKey::fromCode(QString::fromLatin1(text))) << text;
}

// Independently built envelopes open: the rejection table below is not vacuous.
TEST(FacilityKey, OpensAnEnvelopeBuiltWithoutIt) {
    const std::optional<Opened> opened = ownKey().open(bytesOf(Craft().envelope()));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->payload, kPayload);
    EXPECT_EQ(opened->sealedAt.toMSecsSinceEpoch(), kTs);
    EXPECT_EQ(opened->sealedAt.timeSpec(), Qt::UTC);
}

TEST(FacilityKey, SealWritesTheEnvelopeCompactlyInMemberOrder) {
    // Leaves no room for spaces or another member order. `n` must have exactly 16 symbols, which
    // is 12 bytes without padding, and `ts` may be negative.
    const QRegularExpression form(
        QStringLiteral("^\\{\"p\":\"bex41\",\"v\":3,\"g\":\"([0-9a-f]{12})\",\"ts\":(-?[0-9]+),"
                       "\"n\":\"([A-Za-z0-9+/]{16})\",\"c\":\"([A-Za-z0-9+/]*={0,2})\"\\}$"));
    // Covers the epoch itself and times before it. The last is one millisecond more than a day
    // before, so rounding to seconds or days would show.
    for (const qint64 ms : {kTs, qint64(0), qint64(-1), qint64(-86'400'001)}) {
        SCOPED_TRACE(ms);
        const QByteArray envelope = ownKey().seal(kPayload, timeAt(ms));
        const QRegularExpressionMatch match = form.match(QString::fromUtf8(envelope));
        ASSERT_TRUE(match.hasMatch()) << envelope.toStdString();
        EXPECT_EQ(match.captured(1), ownKey().groupId());
        EXPECT_EQ(match.captured(2).toLongLong(), ms);
        const QByteArray nonce = QByteArray::fromBase64(match.captured(3).toLatin1());
        const QByteArray sealed = QByteArray::fromBase64(match.captured(4).toLatin1());
        ASSERT_EQ(nonce.size(), 12);
        // GCM does not pad: the sealed bytes are as many as the payload's plus the 16 of the tag.
        ASSERT_EQ(sealed.size(), kPayload.size() + 16);
        // The associated data is exactly "bex41|3|<groupId>|<ts>".
        const std::optional<QByteArray> plain = referenceOpen(
            ownKey().key(), nonce, aadFor(ownKey().groupId(), std::to_string(ms)), sealed);
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(*plain, kPayload);
    }
}

TEST(FacilityKey, SealThenOpenGivesPayloadAndTime) {
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    // Covers the empty payload, each byte value once, and 70,000 zero bytes, which would be lost
    // if a zero ended the payload.
    const QByteArray payloads[] = {QByteArray(), QByteArray("x"),         kPayload,
                                   everyByte,    QByteArray(300, '\x5a'), QByteArray(70'000, '\0')};
    // The first two are in local time and the others in UTC. The two extremes are the last times
    // that open accepts.
    const QDateTime times[] = {
        QDateTime::currentDateTime(),
        QDateTime::currentDateTime().addSecs(-600), // ten minutes old: the receiver judges age
        timeAt(kTs),
        QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 999), Qt::UTC),
        timeAt(kLatestTs),
        timeAt(-kLatestTs),
    };
    for (const QByteArray& payload : payloads) {
        for (const QDateTime& time : times) {
            SCOPED_TRACE(testing::Message() << payload.size() << " bytes at "
                                            << time.toString(Qt::ISODateWithMs).toStdString());
            const std::optional<Opened> opened = ownKey().open(ownKey().seal(payload, time));
            ASSERT_TRUE(opened.has_value());
            EXPECT_EQ(opened->payload, payload);
            // QDateTime compares moments, so a local time equals the same moment in UTC. The line
            // below checks separately that UTC is what comes back.
            EXPECT_EQ(opened->sealedAt, time);
            EXPECT_EQ(opened->sealedAt.timeSpec(), Qt::UTC);
        }
    }
}

TEST(FacilityKey, EmptyPayloadSealsToTheTagAlone) {
    const QByteArray envelope = ownKey().seal(QByteArray(), timeAt(kTs));
    const Json j = Json::parse(envelope.toStdString());
    // The 16 bytes of the tag take six base64 groups of four symbols.
    EXPECT_EQ(j["c"].get<std::string>().size(), 24u);
    const std::optional<Opened> opened = ownKey().open(envelope);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->payload.isEmpty());
}

TEST(FacilityKey, EverySealDrawsANewNonce) {
    // Payload and time are the same in both calls, so only a new nonce can make the results
    // differ. In GCM a nonce used twice with one key gives away how the two plaintexts differ and
    // weakens the tag.
    const QByteArray first = ownKey().seal(kPayload, timeAt(kTs));
    const QByteArray second = ownKey().seal(kPayload, timeAt(kTs));
    const Json a = Json::parse(first.toStdString());
    const Json b = Json::parse(second.toStdString());
    EXPECT_NE(a["n"], b["n"]);
    EXPECT_NE(a["c"], b["c"]);
    EXPECT_EQ(a["ts"], b["ts"]);
}

// The envelopes come from a function, so they are built when the test runs and not while the table
// is set up. It returns a list because one rule may need several envelopes. The lambdas capture
// nothing, as they must to become plain function pointers.
struct Rejection {
    const char* name;
    std::vector<QByteArray> (*envelopes)();
};

void PrintTo(const Rejection& r, std::ostream* out) {
    *out << r.name;
}

std::vector<QByteArray> one(QByteArray envelope) {
    return {std::move(envelope)};
}

// Each entry would open if the one rule it breaks were not checked, unless it is damage.
const Rejection kRejections[] = {
    {"sealed by another facility", [] { return one(otherKey().seal(kPayload, timeAt(kTs))); }},
    {"g of another facility", [] { return one(with("g", otherKey().groupId().toStdString())); }},
    {"g upper case", [] { return one(with("g", ownKey().groupId().toUpper().toStdString())); }},
    {"g missing", [] { return one(without("g")); }},
    {"g a number", [] { return one(with("g", 123456789012)); }},
    {"p not bex41", [] { return one(with("p", "bex40")); }},
    {"p upper case", [] { return one(with("p", "BEX41")); }},
    {"p missing", [] { return one(without("p")); }},
    {"v 4", [] { return one(with("v", 4)); }},
    {"v 2", [] { return one(with("v", 2)); }},
    {"v 3.0", [] { return one(with("v", 3.0)); }},
    {"v \"3\"", [] { return one(with("v", "3")); }},
    {"v true", [] { return one(with("v", true)); }},
    {"v missing", [] { return one(without("v")); }},
    {"ts a string", [] { return one(with("ts", std::to_string(kTs))); }},
    {"ts a real", [] { return one(with("ts", double(kTs))); }},
    {"ts in exponent form", [] { return one(edited("1700000000123", "1.700000000123e12")); }},
    {"ts null", [] { return one(with("ts", nullptr)); }},
    {"ts missing", [] { return one(without("ts")); }},
    {"ts beyond 64-bit signed",
     [] {
         // This is 2^64 - 1. The same number goes into the associated data and into `ts`, so the
         // tag is right and the size of the number is all there is to refuse.
         Craft craft;
         craft.tsText = "18446744073709551615";
         Json j = craft.envelope();
         j["ts"] = std::numeric_limits<std::uint64_t>::max();
         return one(bytesOf(j));
     }},
    {"ts beyond 100 million days from the epoch",
     [] {
         std::vector<QByteArray> out;
         // The nearest refused time on each side, then the ends of the 64-bit range. Each is
         // sealed with its own text, so the tag does not give the envelope away.
         for (const qint64 ts : {kLatestTs + 1, -kLatestTs - 1, std::numeric_limits<qint64>::max(),
                                 std::numeric_limits<qint64>::min()}) {
             Craft craft;
             craft.tsText = std::to_string(ts);
             Json j = craft.envelope();
             j["ts"] = ts;
             out.push_back(bytesOf(j));
         }
         return out;
     }},
    {"ts changed by one",
     [] {
         const Json j = Json::parse(ownKey().seal(kPayload, timeAt(kTs)).toStdString());
         std::vector<QByteArray> out;
         // Both times are valid in themselves. They are refused because `ts` is part of the
         // associated data and the tag no longer fits.
         for (const qint64 delta : {1, -1}) {
             Json changed = j;
             changed["ts"] = kTs + delta;
             out.push_back(bytesOf(changed));
         }
         return out;
     }},
    {"n of 16 bytes (a valid GCM nonce length)",
     [] {
         Craft craft;
         // The reference seals with this nonce as it is, so the tag is right and only the rule of
         // 12 bytes stands against it.
         craft.nonce = QByteArray::fromHex("00112233445566778899aabbccddeeff");
         return one(bytesOf(craft.envelope()));
     }},
    {"n of 8 bytes",
     [] {
         Craft craft;
         craft.nonce = QByteArray::fromHex("0011223344556677");
         return one(bytesOf(craft.envelope()));
     }},
    {"n bad base64", [] { return one(with("n", "ABEiM0RVZneImaq!")); }},
    {"n in the URL-safe alphabet",
     [] {
         Craft craft;
         // Each group fb ff bf encodes to "+/+/", so the nonce is made up of just the two symbols
         // that differ in the URL-safe alphabet. The check below makes sure they are there to be
         // replaced.
         craft.nonce = QByteArray::fromHex("fbffbffbffbffbffbffbffbf");
         Json j = craft.envelope();
         QByteArray n = sealedTextOf(j, "n");
         EXPECT_TRUE(n.contains('+') && n.contains('/'));
         j["n"] = n.replace('+', '-').replace('/', '_').toStdString();
         return one(bytesOf(j));
     }},
    {"n with a line break", [] { return one(with("n", "ABEiM0RV\nZneImaq7")); }},
    {"n missing", [] { return one(without("n")); }},
    {"n a number", [] { return one(with("n", 12)); }},
    {"c bad base64",
     [] {
         Json j = Craft().envelope();
         QByteArray c = sealedTextOf(j, "c");
         c[3] = '*';
         j["c"] = c.toStdString();
         return one(bytesOf(j));
     }},
    {"c without its padding",
     [] {
         Craft craft;
         craft.payload = "abcdef"; // 22 sealed bytes: two "=" at the end
         Json j = craft.envelope();
         QByteArray c = sealedTextOf(j, "c");
         EXPECT_TRUE(c.endsWith("=="));
         // 22 bytes take 32 symbols with the padding, and 30 are left. A lenient decoder would get
         // the same bytes from them, so the missing padding itself has to be refused.
         j["c"] = c.chopped(2).toStdString();
         return one(bytesOf(j));
     }},
    {"c with unused bits set",
     [] {
         Craft craft;
         craft.payload = "abcdef";
         Json j = craft.envelope();
         QByteArray c = sealedTextOf(j, "c");
         // The last symbol before "==" carries four unused bits; set one of them.
         const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
         // Index 29 of 32. The 22nd byte needs 8 of the 12 bits in the last two symbols. The
         // encoder leaves the other four at zero, so `value | 1` always gives another symbol, for
         // example B for A.
         const qsizetype last = c.size() - 3;
         const auto value = QByteArrayView(alphabet).indexOf(c[last]);
         c[last] = alphabet[value | 1];
         // Makes sure that the changed text still decodes to the same bytes. The tag would
         // therefore verify, and the spelling must be the reason for the refusal.
         EXPECT_EQ(QByteArray::fromBase64(c), QByteArray::fromBase64(sealedTextOf(j, "c")));
         j["c"] = c.toStdString();
         return one(bytesOf(j));
     }},
    {"c with one = and unused bits set",
     [] {
         Craft craft;
         craft.payload = "abcdefg"; // 23 sealed bytes: one "=" at the end
         Json j = craft.envelope();
         QByteArray c = sealedTextOf(j, "c");
         EXPECT_TRUE(c.endsWith('=') && !c.endsWith("=="));
         // The last symbol before "=" carries two unused bits; set one of them.
         const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
         // Here 16 bits are spread over three symbols of 6 bits, which leaves two unused, and the
         // symbol stands just before the single "=".
         const qsizetype last = c.size() - 2;
         const auto value = QByteArrayView(alphabet).indexOf(c[last]);
         c[last] = alphabet[value | 1];
         EXPECT_EQ(QByteArray::fromBase64(c), QByteArray::fromBase64(sealedTextOf(j, "c")));
         j["c"] = c.toStdString();
         return one(bytesOf(j));
     }},
    {"c with a line break",
     [] {
         Json j = Craft().envelope();
         QByteArray c = sealedTextOf(j, "c");
         // The break is inserted and replaces nothing, so a decoder that skips it, as
         // QByteArray::fromBase64 does by default, would get the right bytes.
         j["c"] = c.insert(8, '\n').toStdString();
         return one(bytesOf(j));
     }},
    {"any character of c changed",
     [] {
         const Json j = Json::parse(ownKey().seal(kPayload, timeAt(kTs)).toStdString());
         const QByteArray c = sealedTextOf(j, "c");
         std::vector<QByteArray> out;
         // The 38 bytes of kPayload and the tag make 54, which is 72 symbols without padding, so
         // 72 envelopes are built. Taking B where the symbol is already A makes sure that each one
         // really differs.
         for (qsizetype i = 0; i < c.size(); ++i) {
             if (c[i] == '=')
                 continue;
             QByteArray changed = c;
             changed[i] = c[i] == 'A' ? 'B' : 'A';
             Json k = j;
             k["c"] = changed.toStdString();
             out.push_back(bytesOf(k));
         }
         return out;
     }},
    {"c shorter than a tag", [] { return one(with("c", b64(QByteArray(15, 'x')))); }},
    {"c empty", [] { return one(with("c", "")); }},
    {"c missing", [] { return one(without("c")); }},
    {"c null", [] { return one(with("c", nullptr)); }},
    {"JSON array", [] { return one('[' + bytesOf(Craft().envelope()) + ']'); }},
    {"JSON string, number, null",
     [] {
         // Valid JSON, but either not an object or an object without any of the members.
         return std::vector<QByteArray>{"\"bex41\"", "3", "null", "{}"};
     }},
    {"invalid JSON",
     [] {
         // A text cut short, three with something after the object, an empty one and one with a
         // trailing comma. The parser has to use up the whole input: stopping at the first closing
         // brace would accept the ones with an addition.
         const QByteArray text = bytesOf(Craft().envelope());
         return std::vector<QByteArray>{text.chopped(1), text + '}',   text + "x",
                                        text + text,     QByteArray(), "{\"p\":\"bex41\",}"};
     }},
    {"invalid UTF-8 in an extra member",
     [] {
         std::vector<QByteArray> out;
         // The bytes go into an extra member in front of the authentic ones, which are left as
         // they were. The whole text must be valid UTF-8, not just the members that are used.
         for (const char* bad :
              {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82", "\xf4\x90\x80\x80", "\x80"})
             out.push_back(edited("{", QByteArray("{\"x\":\"") + bad + "\","));
         return out;
     }},
    {"lone surrogate escape", [] { return one(edited("{", "{\"x\":\"\\ud800\",")); }},
    {"byte order mark before the object",
     [] { return one("\xef\xbb\xbf" + bytesOf(Craft().envelope())); }},
};

class OpenRefuses : public testing::TestWithParam<Rejection> {};

TEST_P(OpenRefuses, AndGivesNothing) {
    const std::vector<QByteArray> envelopes = GetParam().envelopes();
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(envelopes.empty());
    for (const QByteArray& envelope : envelopes)
        EXPECT_FALSE(ownKey().open(envelope).has_value()) << envelope.toStdString();
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique. `v
// "3"` becomes v__3_ and `v 3.0` becomes v_3_0. A new row whose name differs from another only in
// punctuation would clash.
std::string rejectionName(const testing::TestParamInfo<Rejection>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(FacilityKey, OpenRefuses, testing::ValuesIn(kRejections), rejectionName);

// Extra members and valid non-ASCII text elsewhere do not stop an authentic envelope.
TEST(FacilityKey, OpensWithExtraMembers) {
    // The same kind of edit as in the rows with invalid UTF-8, but with valid text. It shows that
    // those are refused for their bytes and not for having one member more.
    const std::optional<Opened> opened =
        ownKey().open(edited("{", "{\"x\":\"caf\xc3\xa9 \xf0\x9f\x94\x94\","));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->payload, kPayload);
}

} // namespace
