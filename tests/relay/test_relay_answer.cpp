/*
 * Checks the two stages by which a relay's answer becomes data. parseRelayAnswer takes the raw
 * bytes and refuses a body that is too large, too deeply nested, too full of values, or not one
 * JSON object in strict UTF-8. The readers, readWatchAnswer, activePacketsOf and
 * remoteDeviceFromJson, take parsed JSON, drop what has the wrong type and keep the rest. The
 * reader tests build their JSON without parseRelayAnswer, so each stage is tested without the
 * other.
 */
#include "relay/relay_answer.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace velmora;
using Json = nlohmann::ordered_json;

namespace {

// About 200 KB of arrays inside arrays, 100,000 deep.
QByteArray deepArrays() {
    return QByteArray(100000, '[') + QByteArray(100000, ']');
}

// Watch answers of the relay's shape, with "@" where a hostile value goes: a device's id and
// name, an active alarm's id, packet and acknowledgement, a clear, the version.
const char* const kShapes[] = {
    R"({"v":2,"devices":[{"dev":"d","name":@}]})",
    R"({"v":2,"devices":[{"dev":@,"name":"Bo"}]})",
    R"({"v":2,"active":[{"a":@,"pkt":"p","acks":{}}]})",
    R"({"v":2,"active":[{"a":"x","pkt":@,"acks":{}}]})",
    R"({"v":2,"active":[{"a":"x","pkt":"p","acks":{"d":@}}]})",
    R"({"v":2,"cleared":{"x":@}})",
    R"({"v":@})",
};

// Works on a copy, so the shape stays as it is for the next test. Each "@" in the shape is filled
// in: {"v":@} with the value 1 gives {"v":1}.
QByteArray answerWith(const char* shape, const QByteArray& value) {
    return QByteArray(shape).replace("@", value);
}

TEST(RelayAnswer, NestingDeeperThanTheAnswersOwnIsRefusedWherever) {
    for (const char* at : kShapes) {
        SCOPED_TRACE(at);
        const QByteArray deep = answerWith(at, deepArrays());
        // Makes sure the "@" was found: even the shortest shape, {"v":@}, adds 6 bytes to the
        // 200,000 of deepArrays().
        EXPECT_GT(deep.size(), 200000);
        EXPECT_FALSE(parseRelayAnswer(deep));
        // Braces that never close are no valid JSON either, so this is refused for its form as
        // well as for its depth.
        EXPECT_FALSE(parseRelayAnswer(answerWith(at, QByteArray(50000, '{'))));
        // Four objects deep by itself, so the total is over four in every shape: 5 levels in
        // {"v":@}, 8 inside an alarm's "acks".
        EXPECT_FALSE(parseRelayAnswer(answerWith(at, "{\"a\":{\"a\":{\"a\":{\"a\":1}}}}")));
        // Brackets inside a string are text and add no depth. The escaped quote before the closing
        // one must not be taken as the string's end.
        EXPECT_TRUE(parseRelayAnswer(answerWith(at, "\"[[[{{{\\\"\"")));
    }
    // The relay's own answer is four deep: answer, "active", one alarm, its "acks".
    EXPECT_TRUE(parseRelayAnswer(R"({"v":{"a":{"a":{"a":1}}}})"));
    EXPECT_TRUE(parseRelayAnswer(R"({"active":[{"acks":{"d":"p"}}]})"));
    // The empty array is a fifth level: a structure counts when it opens, whatever it holds.
    EXPECT_FALSE(parseRelayAnswer(R"({"active":[{"acks":{"d":[]}}]})"));
}

// A structure where a text belongs is never written out as one, however it got there (the
// parser's own copies make a deep one unsafe to hold at all).
TEST(RelayAnswer, ReadersTakeNoTextFromAStructure) {
    for (const char* at : kShapes) {
        SCOPED_TRACE(at);
        // Parsed without parseRelayAnswer, which would refuse these 501 levels or more, so that
        // the readers themselves meet the structure.
        const Json answer =
            Json::parse(answerWith(at, QByteArray(500, '[') + "\"x\"" + QByteArray(500, ']')));
        const WatchAnswer read = readWatchAnswer(answer, QStringLiteral("me"));
        EXPECT_TRUE(read.devices.isEmpty());
        EXPECT_TRUE(read.acks.empty());
        EXPECT_TRUE(read.clears.empty());
        // The loop also passes with no packets at all, as in the shapes without an alarm; what it
        // rules out is a packet made from the structure.
        for (const QString& packet : activePacketsOf(answer))
            EXPECT_EQ(packet, QStringLiteral("p"));
    }
}

// A list of `count` copies of `item`, joined by commas.
QByteArray listOf(const QByteArray& item, qsizetype count) {
    QByteArray list;
    // One byte more than the item's own size leaves room for its comma, so a list of 1,390,000
    // items is built without growing the buffer again and again.
    list.reserve((item.size() + 1) * count);
    for (qsizetype i = 0; i < count; ++i)
        list += (i ? "," : "") + item;
    return list;
}

// Far below the byte cap, a swarm of tiny values would still build a parse many times its size.
TEST(RelayAnswer, MoreStructuresOrValuesThanAnAnswerHoldsAreRefused) {
    // With the alarm below this makes the largest accepted case: about 2.8 MB, yet only 903
    // objects and arrays (the answer, two lists, 500 devices, 200 alarms and their 200 "acks").
    const QByteArray device =
        R"({"dev":"0123456789abcdef0123456789abcdef","name":"Bo","loc":"Aula 3","plat":"ios",)"
        R"("live":true,"push":false,"seen":"2026-12-18T10:00:00.000Z"})";
    const QByteArray ack = R"("0123456789abcdef0123456789abcdef":")" + QByteArray(300, 'A') + '"';
    const QByteArray alarm = R"({"a":"b-1797601010797","pkt":")" + QByteArray(300, 'A') +
                             R"(","acks":{)" + listOf(ack, 40) + "}}";
    // The cases bracket two separate limits. Objects and arrays: 8,000 devices make 8,002 with the
    // list and the answer, and pass; 10,000 make 10,002 and fail. Values: 60,000 numbers pass and
    // 70,000 fail, with only two structures around them. A count of commas that did not follow
    // strings would break the last case.
    const struct {
        const char* name;
        QByteArray body;
        bool accepted;
    } cases[] = {
        {"the relay's largest facility: 500 devices, 200 alarms with 40 acks each",
         "{\"v\":1,\"devices\":[" + listOf(device, 500) + "],\"active\":[" + listOf(alarm, 200) +
             "]}",
         true},
        {"8,000 empty devices", "{\"devices\":[" + listOf("{}", 8000) + "]}", true},
        {"10,000 empty devices", "{\"devices\":[" + listOf("{}", 10000) + "]}", false},
        {"1.39 million empty devices", "{\"devices\":[" + listOf("{}", 1390000) + "]}", false},
        {"60,000 numbers", "{\"devices\":[" + listOf("1", 60000) + "]}", true},
        {"70,000 numbers", "{\"devices\":[" + listOf("1", 70000) + "]}", false},
        {"commas inside a string count for nothing",
         "{\"name\":\"" + QByteArray(100000, ',') + "\"}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A body over the byte limit would be refused for its size and prove nothing about the
        // counts. The 1,390,000 empty devices take about 4.17 MB.
        EXPECT_LE(c.body.size(), kMaxRelayAnswerBytes);
        EXPECT_EQ(parseRelayAnswer(c.body).has_value(), c.accepted);
    }
}

TEST(RelayAnswer, OnlyAJsonObjectInStrictUtf8IsAnAnswer) {
    // Bodies with a NUL byte pass a length, as QByteArray would otherwise stop at the NUL: in the
    // first one, 7 bytes of object, the NUL and 4 of junk make 12. The last body is a valid object
    // that goes over the limit by its 8 bytes of wrapping, so only its size can refuse it.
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
        {"a NUL byte and junk after the object", QByteArray("{\"v\":1}\0junk", 12), false},
        {"a NUL byte alone after the object", QByteArray("{\"v\":1}\0", 8), false},
        {"a NUL byte inside a string", QByteArray("{\"n\":\"a\0b\"}", 12), false},
        {"whitespace after the object", "{\"v\":1} \r\n", true},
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

// Without arguments this is what an empty entry gives: four empty texts, both flags false and no
// time.
RemoteDevice remote(QStringView id = {}, QStringView name = {}, QStringView location = {},
                    QStringView platform = {}, bool live = false, bool push = false) {
    return {id.toString(), name.toString(), location.toString(), platform.toString(), live,
            push,          std::nullopt};
}

TEST(RelayAnswer, RemoteDevicesTakeStringsAndOnlyTheLiteralTrue) {
    // Missing and null texts read as empty, but a text of another type refuses the whole entry.
    // The flags do not refuse it: "true" and 1 just read as false.
    const struct {
        const char* name;
        Json entry;
        std::optional<RemoteDevice> expected;
    } cases[] = {
        {"a whole entry",
         {{"dev", "d1"},
          {"name", "Bo"},
          {"loc", "Aula 3"},
          {"plat", "ios"},
          {"live", true},
          {"push", true}},
         remote(u"d1", u"Bo", u"Aula 3", u"ios", true, true)},
        {"nothing", Json::object(), remote()},
        {"null as empty", {{"dev", "d1"}, {"name", nullptr}}, remote(u"d1")},
        {"true as a string or a number", {{"live", "true"}, {"push", 1}}, remote()},
        {"a number as the id", {{"dev", 42}, {"name", "Bo"}}, std::nullopt},
        {"a truth value as the platform", {{"dev", "d1"}, {"plat", false}}, std::nullopt},
        {"a real number as the place", {{"dev", "d1"}, {"loc", 1.5}}, std::nullopt},
        {"an array as the name", {{"dev", "d1"}, {"name", {"Bo"}}}, std::nullopt},
        {"an object as the id", {{"dev", {{"a", "b"}}}}, std::nullopt},
        {"not an object", Json::array({1, 2}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RemoteDevice> device = remoteDeviceFromJson(c.entry);
        // Stops at a mismatch, because the lines below read both optionals. Where both are empty,
        // the refusal was expected and there is nothing to compare.
        ASSERT_EQ(device.has_value(), c.expected.has_value());
        if (!device)
            continue;
        EXPECT_EQ(device->id, c.expected->id);
        EXPECT_EQ(device->name, c.expected->name);
        EXPECT_EQ(device->location, c.expected->location);
        EXPECT_EQ(device->platform, c.expected->platform);
        EXPECT_EQ(device->live, c.expected->live);
        EXPECT_EQ(device->push, c.expected->push);
        EXPECT_EQ(device->seenAt.has_value(), false);
    }
}

TEST(RelayAnswer, SeenIsAnIsoTimeInLocalTime) {
    // A time that can't be read costs only the time, while a name of the wrong type costs the
    // whole device. The number is the same instant as the first case and is still not taken, since
    // only a text counts. 11:00:00.250 at +01:00 is 10:00:00.250 UTC, hence 250 ms more than the
    // first case.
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
        const std::optional<RemoteDevice> device = remoteDeviceFromJson({{"seen", c.seen}});
        ASSERT_TRUE(device);
        ASSERT_EQ(device->seenAt.has_value(), c.ms.has_value());
        if (c.ms) {
            EXPECT_EQ(device->seenAt->toMSecsSinceEpoch(), *c.ms);
            // The milliseconds are the same in every zone, so the conversion to local time needs
            // its own check.
            EXPECT_EQ(device->seenAt->timeSpec(), Qt::LocalTime);
        }
    }
    EXPECT_FALSE(remoteDeviceFromJson(Json::object())->seenAt);
}

TEST(RelayAnswer, MembersOfTheWrongTypeReadAsEmpty) {
    // In "wrong entries" only the empty object counts as a device; 2 is no packet and 3 no
    // acknowledgement, which leaves one alarm and one clear. In "texts that are not strings" the
    // alarm whose id is an array keeps its packet but loses its acknowledgement, whose name needs
    // that id. 18446744073709551615 does not fit a signed 64-bit version and reads as 0, while -3
    // is kept.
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
        {"texts that are not strings",
         {{"devices", {{{"dev", 1}}, {{"dev", "b"}, {"name", {1}}}, {{"dev", "c"}}}},
          {"active", {{{"a", {1}}, {"pkt", "p"}, {"acks", {{"d", "q"}}}}}}},
         0,
         1,
         0,
         0,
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
    // This device stands both in the list and among the acknowledgements and has to drop out of
    // both. The alarm has no "pkt", and the acknowledgement by "c" is read all the same.
    const Json answer{{"devices", {{{"dev", "me"}}, {{"dev", "b"}}}},
                      {"active", {{{"a", "b-1"}, {"acks", {{"me", "p0"}, {"c", "p1"}}}}}},
                      {"cleared", {{"b-0", "p2"}}}};
    const WatchAnswer read = readWatchAnswer(answer, QStringLiteral("me"));
    ASSERT_EQ(read.devices.size(), 1);
    EXPECT_EQ(read.devices[0].id, QStringLiteral("b"));
    ASSERT_EQ(read.acks.size(), 1u);
    // The name joins the kind, the alarm's id and the device's id, so two devices acknowledging
    // one alarm get different names. A clear's name has no device in it.
    EXPECT_EQ(read.acks[0].name, QStringLiteral("ack|b-1|c"));
    EXPECT_EQ(read.acks[0].packet, QStringLiteral("p1"));
    ASSERT_EQ(read.clears.size(), 1u);
    EXPECT_EQ(read.clears[0].name, QStringLiteral("clear|b-0"));
}

} // namespace
