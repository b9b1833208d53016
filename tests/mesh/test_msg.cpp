/*
 * Pins down the JSON form of a mesh message in both directions. A table of raw payloads goes
 * through Msg::decode and is judged only by accepted or rejected; a second test looks at the value
 * each field ends up with, and a third compares the exact bytes that encode produces. That third
 * test also decodes what it encoded and compares whole messages, so the two directions have to
 * agree. No socket, key or clock takes part.
 */
#include "mesh/msg.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct DecodeCase {
    // Becomes part of the test name, so two entries must not differ in punctuation alone: "a-b"
    // and "a b" would both turn into "a_b", and GoogleTest refuses duplicates.
    const char* name;
    // Read as a C string, so a payload ends at its first NUL byte.
    const char* json;
    bool accepted;
};

// Every rule of the decoder, each broken once, beside messages that must pass.
const DecodeCase kDecodeCases[] = {
    {"hello",
     R"({"p":"panic","v":1,"t":"hello","g":"abc","id":"d1","n":"Ana","l":"R1","r":"desktop"})",
     true},
    {"hello from a phone", R"({"p":"panic","v":1,"t":"hello","id":"d1","r":"phone"})", true},
    {"alarm",
     R"({"p":"panic","v":1,"t":"alarm","g":"","id":"d1","n":"","l":"","r":"desktop","a":"d1-5","o":"d1","on":"Ana","ol":"R1","d":true})",
     true},
    {"ack", R"({"p":"panic","v":1,"t":"ack","id":"d1","r":"desktop","a":"x"})", true},
    {"clear", R"({"p":"panic","v":1,"t":"clear","id":"d1","r":"desktop","a":"x"})", true},
    {"unknown keys ignored", R"({"p":"panic","v":1,"t":"hello","id":"d1","r":"desktop","zz":[1]})",
     true},
    {"name a number", R"({"p":"panic","v":1,"t":"hello","id":"d1","n":5,"r":"desktop"})", true},
    {"origin null", R"({"p":"panic","v":1,"t":"alarm","id":"d1","r":"desktop","a":"x","o":null})",
     true},
    {"hello with a text alarm id",
     R"({"p":"panic","v":1,"t":"hello","id":"d1","r":"desktop","a":"x"})", true},
    {"not json", R"(panic)", false},
    {"an array", R"([1,2])", false},
    {"a string", R"("panic")", false},
    {"empty", "", false},
    {"trailing garbage", R"({"p":"panic","v":1,"t":"hello","id":"d1","r":"desktop"}x)", false},
    {"no p", R"({"v":1,"t":"hello","id":"d1","r":"desktop"})", false},
    {"other p", R"({"p":"Panic","v":1,"t":"hello","id":"d1","r":"desktop"})", false},
    {"version 2", R"({"p":"panic","v":2,"t":"hello","id":"d1","r":"desktop"})", false},
    {"version as text", R"({"p":"panic","v":"1","t":"hello","id":"d1","r":"desktop"})", false},
    {"no type", R"({"p":"panic","v":1,"id":"d1","r":"desktop"})", false},
    {"type Alarm", R"({"p":"panic","v":1,"t":"Alarm","id":"d1","r":"desktop","a":"x"})", false},
    {"type a number", R"({"p":"panic","v":1,"t":1,"id":"d1","r":"desktop","a":"x"})", false},
    {"role server", R"({"p":"panic","v":1,"t":"hello","id":"d1","r":"server"})", false},
    {"no role", R"({"p":"panic","v":1,"t":"hello","id":"d1"})", false},
    {"empty id", R"({"p":"panic","v":1,"t":"hello","id":"","r":"desktop"})", false},
    {"id a number", R"({"p":"panic","v":1,"t":"hello","id":7,"r":"desktop"})", false},
    {"alarm without id", R"({"p":"panic","v":1,"t":"alarm","id":"d1","r":"desktop"})", false},
    {"ack with empty id", R"({"p":"panic","v":1,"t":"ack","id":"d1","r":"desktop","a":""})", false},
    {"clear with id null", R"({"p":"panic","v":1,"t":"clear","id":"d1","r":"desktop","a":null})",
     false},
    {"origin a number", R"({"p":"panic","v":1,"t":"alarm","id":"d1","r":"desktop","a":"x","o":5})",
     false},
    {"origin name a list",
     R"({"p":"panic","v":1,"t":"alarm","id":"d1","r":"desktop","a":"x","on":[]})", false},
    {"origin place an object",
     R"({"p":"panic","v":1,"t":"alarm","id":"d1","r":"desktop","a":"x","ol":{}})", false},
    {"hello with a numeric alarm id",
     R"({"p":"panic","v":1,"t":"hello","id":"d1","r":"desktop","a":3})", false},
    {"byte order mark",
     "\xef\xbb\xbf{\"p\":\"panic\",\"v\":1,\"t\":\"hello\",\"id\":\"d1\",\"r\":\"desktop\"}",
     false},
    {"invalid utf-8 in a name",
     "{\"p\":\"panic\",\"v\":1,\"t\":\"hello\",\"id\":\"d1\",\"n\":\"\xc3\x28\",\"r\":\"desktop\"}",
     false},
};

class MsgDecode : public ::testing::TestWithParam<DecodeCase> {};

// Tells only whether a message came out, not what it holds: "name a number" passes here, and
// DecodedFieldsFollowTheirRules shows that such a name ends up empty.
TEST_P(MsgDecode, AcceptsOrRejects) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(Msg::decode(QByteArray(c.json)).has_value(), c.accepted) << c.json;
}

INSTANTIATE_TEST_SUITE_P(Rules, MsgDecode, ::testing::ValuesIn(kDecodeCases), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest takes only letters, digits and underscores in these names, so "invalid utf-8 in a
    // name" becomes "invalid_utf_8_in_a_name". The cast matters because std::isalnum is undefined
    // for a negative char.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// One alarm with several wrong types at once. A number in `g` or `n` just empties that field,
// whereas a number in `o` would reject the whole message, as the table shows.
TEST(Msg, DecodedFieldsFollowTheirRules) {
    const auto msg = Msg::decode(QByteArray(
        R"({"p":"panic","v":1,"t":"alarm","g":7,"id":"d1","n":5,"l":"Sala \u00f1","r":"phone",)"
        R"("a":"d1-5","o":"d0","on":null,"d":"true","u":true})"));
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->type, MsgType::alarm);
    EXPECT_EQ(msg->senderRole, DeviceRole::phone);
    EXPECT_EQ(msg->groupId, QString());
    EXPECT_EQ(msg->senderName, QString());
    EXPECT_EQ(msg->senderLocation, QStringLiteral("Sala ñ"));
    EXPECT_EQ(msg->alarmId, QStringLiteral("d1-5"));
    EXPECT_EQ(msg->originId, QStringLiteral("d0"));
    // `on` is null and `ol` is absent; both leave the optional empty, so the two cannot be told
    // apart after decoding.
    EXPECT_FALSE(msg->originName.has_value());
    EXPECT_FALSE(msg->originLocation.has_value());
    EXPECT_FALSE(msg->drill) << "a text \"true\" is not the literal";
    EXPECT_TRUE(msg->wantsUnicast);
}

TEST(Msg, EncodesKeysInWireOrderAndOnlyWhatIsSet) {
    // Type and role keep their defaults, which the expected bytes show to be hello and desktop.
    Msg hello;
    hello.groupId = QStringLiteral("0a1b2c3d4e5f");
    hello.senderId = QStringLiteral("d1");
    hello.senderName = QStringLiteral("Ñandú");
    hello.senderLocation = QStringLiteral("Aula \"3\"");
    // A hex escape in C++ has no fixed length, so an 'a' straight after \x91 would be swallowed as
    // another digit. Writing it as \x61 starts a new escape, and the 'n' that follows ends it.
    EXPECT_EQ(hello.encode(),
              QByteArray(R"({"p":"panic","v":1,"t":"hello","g":"0a1b2c3d4e5f","id":"d1",)") +
                  "\"n\":\"\xc3\x91\x61nd\xc3\xba\",\"l\":\"Aula \\\"3\\\"\",\"r\":\"desktop\"}");

    // Group, sender id and role carry over from the copy. The optional keys, missing from the
    // hello, now follow `r` in the order a, o, on, ol, d, u.
    Msg alarm = hello;
    alarm.type = MsgType::alarm;
    alarm.senderName = QStringLiteral("Ana");
    alarm.senderLocation = QStringLiteral("R1");
    alarm.alarmId = QStringLiteral("d1-5");
    alarm.originId = QStringLiteral("d1");
    alarm.originName = QStringLiteral("Ana");
    alarm.originLocation = QStringLiteral("R1");
    alarm.drill = true;
    alarm.wantsUnicast = true;
    EXPECT_EQ(alarm.encode(),
              QByteArray(R"({"p":"panic","v":1,"t":"alarm","g":"0a1b2c3d4e5f","id":"d1","n":"Ana",)"
                         R"("l":"R1","r":"desktop","a":"d1-5","o":"d1","on":"Ana","ol":"R1",)"
                         R"("d":true,"u":true})"));

    // Copied from the hello, not the alarm, so drill and origin are unset: they must be left out,
    // not written as false or null.
    Msg ack = hello;
    ack.type = MsgType::ack;
    ack.alarmId = QStringLiteral("d1-5");
    EXPECT_FALSE(ack.encode().contains("\"d\""));
    EXPECT_FALSE(ack.encode().contains("\"o\""));
    // An optional is compared with a plain Msg, so a refused message fails here too. The ack still
    // carries the accented name and the quoted place, which takes both through the round trip.
    EXPECT_EQ(Msg::decode(ack.encode()), ack);
    EXPECT_EQ(Msg::decode(alarm.encode()), alarm);
}

} // namespace
