/*
 * Checks how a relay answer is read, from raw bytes to the values the client uses. The first test
 * covers the step from bytes to a JSON object; the others start from parsed JSON and look at one
 * device entry, at a whole watch answer and at the active packets. Wrong types are expected to
 * give empty or default values, not an error. All tests but the last walk a table, and the case
 * name is traced so that a failure says which row broke.
 */
#include "relay/relay_answer.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace velmora;
using Json = nlohmann::ordered_json;

namespace {

// The oversized body is otherwise valid JSON, so only its length can reject it: the 8 bytes around
// the text put it 8 over kMaxRelayAnswerBytes. The stray 0x80 stands after the closing brace, so
// bytes outside strings have to be checked as well.
TEST(RelayAnswer, OnlyAJsonObjectInStrictUtf8IsAnAnswer) {
    const struct {
        const char* name;
        QByteArray body;
        bool accepted;
    } cases[] = {
        {"an object", "{\"v\":1}", true},
        {"an empty object", "{}", true},
        {"an object with UTF-8", "{\"name\":\"Añá\"}", true},
        {"an array", "[{\"v\":1}]", false},
        {"a string", "\"{}\"", false},
        {"null", "null", false},
        {"empty", "", false},
        {"cut short", "{\"v\":1", false},
        {"trailing text", "{\"v\":1} x", false},
        {"an overlong slash", "{\"n\":\"\xc0\xaf\"}", false},
        {"a lone surrogate", "{\"n\":\"\xed\xa0\x80\"}", false},
        {"a stray continuation byte outside strings", "{\"v\":1}\x80", false},
        {"Latin-1", "{\"n\":\"a\xf1\"}", false},
        {"too large", "{\"n\":\"" + QByteArray(kMaxRelayAnswerBytes, 'a') + "\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseRelayAnswer(c.body).has_value(), c.accepted);
    }
}

// Numbers and booleans become text in the text members, so 42 reads as "42" and false as "false",
// while null gives an empty string. The flags are stricter: "true" and 1 both stay false.
TEST(RelayAnswer, RemoteDevicesTakeTextFormsAndOnlyTheLiteralTrue) {
    const struct {
        const char* name;
        Json entry;
        RemoteDevice expected;
    } cases[] = {
        {"a whole entry",
         {{"dev", "d1"},
          {"name", "Bo"},
          {"loc", "Aula 3"},
          {"plat", "ios"},
          {"live", true},
          {"push", true}},
         {QStringLiteral("d1"), QStringLiteral("Bo"), QStringLiteral("Aula 3"),
          QStringLiteral("ios"), true, true, std::nullopt}},
        {"nothing", Json::object(), {}},
        {"numbers and null as text",
         {{"dev", 42}, {"name", nullptr}, {"loc", 1.5}, {"plat", false}},
         {QStringLiteral("42"), QString(), QStringLiteral("1.5"), QStringLiteral("false"), false,
          false, std::nullopt}},
        {"true as a string or a number", {{"live", "true"}, {"push", 1}}, {}},
        {"not an object", Json::array({1, 2}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteDevice device = remoteDeviceFromJson(c.entry);
        EXPECT_EQ(device.id, c.expected.id);
        EXPECT_EQ(device.name, c.expected.name);
        EXPECT_EQ(device.location, c.expected.location);
        EXPECT_EQ(device.platform, c.expected.platform);
        EXPECT_EQ(device.live, c.expected.live);
        EXPECT_EQ(device.push, c.expected.push);
        // No row has a "seen" member, so the time must be missing throughout. The next test covers
        // the time itself.
        EXPECT_EQ(device.seenAt.has_value(), false);
    }
}

TEST(RelayAnswer, SeenIsAnIsoTimeInLocalTime) {
    const struct {
        const char* name;
        Json seen;
        std::optional<qint64> ms;
    } cases[] = {
        {"UTC", "2026-12-18T10:00:00Z", 1797588000000},
        {"with milliseconds and an offset", "2026-12-18T11:00:00.250+01:00", 1797588000250},
        {"not a date", "yesterday", std::nullopt},
        {"a number", 1797588000000, std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteDevice device = remoteDeviceFromJson({{"seen", c.seen}});
        // Has to be an ASSERT: it leaves the test before the lines below dereference a missing
        // time.
        ASSERT_EQ(device.seenAt.has_value(), c.ms.has_value());
        if (c.ms) {
            EXPECT_EQ(device.seenAt->toMSecsSinceEpoch(), *c.ms);
            // The milliseconds are the same in every time zone, so the local form needs a check of
            // its own.
            EXPECT_EQ(device.seenAt->timeSpec(), Qt::LocalTime);
        }
    }
    EXPECT_FALSE(remoteDeviceFromJson(Json::object()).seenAt);
}

// Each bad entry is dropped alone and its neighbours are kept. In "wrong entries" only the empty
// object counts as a device, only "p" as an alarm packet and only "b" as a clear, while the
// negative version -3 passes unchanged. 18446744073709551615 fits an unsigned 64-bit number but
// not qint64, so it reads as 0.
TEST(RelayAnswer, MembersOfTheWrongTypeReadAsEmpty) {
    const struct {
        const char* name;
        Json answer;
        qint64 version;
        std::size_t devices, acks, clears, alarms;
    } cases[] = {
        {"all wrong",
         {{"v", 1.5}, {"devices", "x"}, {"active", Json::object()}, {"cleared", Json::array()}},
         0,
         0,
         0,
         0,
         0},
        {"wrong entries",
         {{"v", -3},
          {"devices", {1, "x", nullptr, Json::object()}},
          {"active", {1, {{"pkt", 2}, {"acks", "x"}}, {{"pkt", "p"}, {"acks", {{"d", 3}}}}}},
          {"cleared", {{"a", 5}, {"b", "p"}}}},
         -3,
         1,
         0,
         1,
         1},
        {"a version beyond 64 bits", Json::parse("{\"v\":18446744073709551615}"), 0, 0, 0, 0, 0},
        {"not an object", Json::array(), 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WatchAnswer read = readWatchAnswer(c.answer, QStringLiteral("me"));
        EXPECT_EQ(read.version, c.version);
        EXPECT_EQ(std::size_t(read.devices.size()), c.devices);
        EXPECT_EQ(read.acks.size(), c.acks);
        EXPECT_EQ(read.clears.size(), c.clears);
        EXPECT_EQ(std::size_t(activePacketsOf(c.answer).size()), c.alarms);
    }
}

TEST(RelayAnswer, NamesAcknowledgementsAndClearsAndSkipsThisDevice) {
    // nlohmann turns a braced list into an object when every element is a pair that starts with a
    // string, and into an array otherwise. The number of braces therefore decides whether a member
    // is a list or a map.
    const Json answer{{"devices", {{{"dev", "me"}}, {{"dev", "b"}}}},
                      {"active", {{{"a", "b-1"}, {"acks", {{"me", "p0"}, {"c", "p1"}}}}}},
                      {"cleared", {{"b-0", "p2"}}}};
    const WatchAnswer read = readWatchAnswer(answer, QStringLiteral("me"));
    ASSERT_EQ(read.devices.size(), 1);
    EXPECT_EQ(read.devices[0].id, QStringLiteral("b"));
    ASSERT_EQ(read.acks.size(), 1u);
    // The name joins the kind, the alarm id and the acknowledging device, so two devices
    // acknowledging one alarm get different names. The entry under "me" is left out, as is the
    // device "me" above.
    EXPECT_EQ(read.acks[0].name, QStringLiteral("ack|b-1|c"));
    EXPECT_EQ(read.acks[0].packet, QStringLiteral("p1"));
    ASSERT_EQ(read.clears.size(), 1u);
    EXPECT_EQ(read.clears[0].name, QStringLiteral("clear|b-0"));
}

} // namespace
