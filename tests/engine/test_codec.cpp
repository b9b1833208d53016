/*
 * Checks the codec by encoding values, calls and replies and decoding them again, and by feeding
 * it damaged bytes. Good input must come back with the same type as well as the same value. Bad
 * input must give an empty optional for values and calls, but an error result for reply envelopes,
 * since a caller waiting for a reply needs an outcome.
 */
#include "engine/standard_method_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
namespace codec = velmora::StandardMethodCodec;

namespace {

// A failed decode marks the test as failed but still returns a null value, so the caller's own
// comparisons go on without reading an empty optional.
EncodableValue roundTrip(const EncodableValue& v) {
    auto decoded = codec::decodeValue(codec::encodeValue(v));
    EXPECT_TRUE(decoded.has_value());
    return decoded.value_or(EncodableValue());
}

} // namespace

TEST(Codec, EveryValueTypeSurvivesWithItsType) {
    // Covers both ends of the 64-bit range, empty and nested containers, and text beyond ASCII.
    // The string with a zero byte is given its length of 10, because construction from a plain
    // literal would stop after "nul".
    const EncodableValue values[] = {
        EncodableValue(),
        EncodableValue(true),
        EncodableValue(false),
        EncodableValue(std::int64_t{0}),
        EncodableValue(std::int64_t{-1}),
        EncodableValue(std::numeric_limits<std::int64_t>::max()),
        EncodableValue(std::numeric_limits<std::int64_t>::min()),
        EncodableValue(1.0),
        EncodableValue(-0.0),
        EncodableValue(0.3),
        EncodableValue(std::numeric_limits<double>::infinity()),
        EncodableValue(std::string()),
        EncodableValue(std::string("Sonido de alarma · ¿listo? …")),
        EncodableValue(std::string("nul\0inside", 10)),
        EncodableValue(EncodableList{}),
        EncodableValue(EncodableList{1, 2.5, "x", EncodableValue(), EncodableList{true}}),
        EncodableValue(EncodableMap{}),
        EncodableValue(EncodableMap{{"z", 1}, {"a", 1.0}, {"m", EncodableMap{{"k", "v"}}}}),
    };
    for (const auto& v : values) {
        const EncodableValue back = roundTrip(v);
        // The index names the type held, so a value that came back as another type is reported as
        // such, apart from a wrong value.
        EXPECT_EQ(back.index(), v.index());
        EXPECT_EQ(back, v);
    }
}

TEST(Codec, IntegerOneAndRealOneStayApart) {
    EXPECT_TRUE(roundTrip(EncodableValue(1)).is<std::int64_t>());
    EXPECT_TRUE(roundTrip(EncodableValue(1.0)).is<double>());
    // The two must differ already as bytes, since the decoder has nothing else to tell them apart
    // by.
    EXPECT_NE(codec::encodeValue(EncodableValue(1)), codec::encodeValue(EncodableValue(1.0)));
}

TEST(Codec, NanSurvivesAsNan) {
    // Needs its own test because NaN does not equal itself, so the comparison in the table test
    // would fail on it.
    const auto back = roundTrip(EncodableValue(std::nan("")));
    ASSERT_TRUE(back.is<double>());
    EXPECT_TRUE(std::isnan(*back.get<double>()));
}

TEST(Codec, MapKeepsKeyOrder) {
    // The keys are deliberately out of alphabetical order: a sorted map would put "body" first and
    // fail the checks by position below.
    const EncodableMap args{
        {"soundPath", "/a.wav"}, {"volume", 0.6}, {"title", "t"}, {"body", "b"}};
    const auto back = roundTrip(EncodableValue(args));
    const auto* map = back.get<EncodableMap>();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 4u);
    EXPECT_EQ((*map)[0].first, "soundPath");
    EXPECT_EQ((*map)[1].first, "volume");
    EXPECT_EQ((*map)[2].first, "title");
    EXPECT_EQ((*map)[3].first, "body");
}

TEST(Codec, MalformedValueBytesDecodeToNothing) {
    const EncodableValue sample(EncodableMap{{"k", EncodableList{1, "two", 3.0}}});
    // Nests a list with three value types inside a map, so the cuts below fall within tags, sizes
    // and contents alike. The loop starts at length 0, so empty input is refused too.
    const QByteArray good = codec::encodeValue(sample);
    // Every strict prefix is cut short somewhere.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(codec::decodeValue(good.left(n)).has_value()) << n;

    // The trailing byte follows a complete value, so it is refused just when the decoder checks
    // that all input was used. The long run of one tag must be turned down without exhausting the
    // stack.
    const QByteArray cases[] = {
        QByteArray("\x09", 1),                     // unknown tag
        QByteArray("\x05\xff\xff\xff\xff\x0f", 6), // string longer than the message
        QByteArray("\x06\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01", 12), // size overflow
        good + QByteArray(1, '\0'),                                         // trailing bytes
        QByteArray(100000, '\x06'),                                         // hostile nesting
    };
    for (const auto& bytes : cases)
        EXPECT_FALSE(codec::decodeValue(bytes).has_value());
}

TEST(Codec, MethodCallRoundTrip) {
    const MethodCall call{"previewStart", EncodableMap{{"soundPath", "/x.wav"}, {"volume", 0.3}}};
    const auto back = codec::decodeMethodCall(codec::encodeMethodCall(call));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->method, "previewStart");
    EXPECT_EQ(back->arguments, call.arguments);
    EXPECT_FALSE(codec::decodeMethodCall(QByteArray("\x20", 1)).has_value());
}

TEST(Codec, TheThreeReplyKinds) {
    const auto ok = codec::decodeEnvelope(codec::encodeSuccessEnvelope(EncodableValue(true)));
    EXPECT_EQ(ok.kind, MethodResult::Kind::success);
    EXPECT_EQ(ok.value, EncodableValue(true));

    const auto err = codec::decodeEnvelope(
        codec::encodeErrorEnvelope("busy", "try later", EncodableValue(std::int64_t{7})));
    // For an error, value carries the details argument, here 7, next to the code and the message.
    EXPECT_EQ(err.kind, MethodResult::Kind::error);
    EXPECT_EQ(err.errorCode, "busy");
    EXPECT_EQ(err.errorMessage, "try later");
    EXPECT_EQ(err.value, EncodableValue(std::int64_t{7}));

    // An empty reply stands for "not implemented" and is therefore not malformed.
    EXPECT_EQ(codec::decodeEnvelope({}).kind, MethodResult::Kind::notImplemented);
}

TEST(Codec, UndecodableReplyIsAnError) {
    // The last case is a valid success reply short of its final byte; it must not pass as a
    // success with a missing value.
    const QByteArray bad[] = {QByteArray("\x02", 1), QByteArray("\x00\x09", 2),
                              codec::encodeSuccessEnvelope(EncodableValue(1)).chopped(1)};
    for (const auto& bytes : bad) {
        const auto r = codec::decodeEnvelope(bytes);
        EXPECT_EQ(r.kind, MethodResult::Kind::error);
        EXPECT_EQ(r.errorCode, codec::kMalformedReply);
    }
}
