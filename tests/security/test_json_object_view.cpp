/*
 * Checks JsonObjectView against nlohmann's parser used as the reference: the same bytes go to
 * both, and they must agree on whether there is an object and on the value of each key the
 * reference found. A sweep of special bytes through a text makes the same comparison at shifting
 * offsets. The limit tests pass kDatagramJsonLimits and look only at whether a document is taken.
 */
#include "security/json_object_view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velmora;
using Kind = JsonObjectView::Member::Kind;

namespace {

struct ViewCase {
    const char* json;
    bool flat; // read in the single pass (only meaningful when it parses)
};

// Documents in and just outside the flat form; either way the view must say what the full
// JSON parser says.
const ViewCase kCases[] = {
    {R"({"p":"bex41","v":3,"g":"0a1b2c3d4e5f","ts":1765000000000,"n":"AAAA","c":"AAAA"})", true},
    {R"({})", true},
    {R"({"a":true,"b":false,"c":null,"d":-12,"e":0,"f":"Sala \u00f1"})", false},
    {"{\"f\":\"Sala \xc3\xb1\",\"g\":\"\xf0\x9f\x9a\xa8\"}", true},
    {R"({"x":-0})", true},
    {R"({"x":123456789012345678})", true},
    {R"({"x":1234567890123456789})", false},
    {R"({"x":18446744073709551615})", false},
    {R"({"x":1.5})", false},
    {R"({"x":1e3})", false},
    {R"({"x":01})", false},
    {R"({"x":-})", false},
    {R"({"x":[1,2]})", false},
    {R"({"x":{"y":1}})", false},
    {R"({"x":"a\"b"})", false},
    {R"({"x":1,"x":2})", false},
    {R"( {"x":1})", false},
    {R"({"x" :1})", false},
    {R"({"x":1} )", false},
    {R"({"x":1}x)", false},
    {R"({"x":1,})", false},
    {R"({"x":tru})", false},
    {R"({"x":truex})", false},
    {R"([1])", false},
    {R"("x")", false},
    {"", false},
    {"{\"x\":\"a\tb\"}", false},
    {"{\"x\":\"\xc3\x28\"}", false},
    {"{\"x\":\"\xed\xa0\x80\"}", false},
    {"{\"x\":\"\xc0\xaf\"}", false},
    {"{\"\xff\":1}", false},
    {"{\"x\":\"abc", false},
};

TEST(JsonObjectView, AgreesWithTheFullParserOnEveryDocument) {
    for (const ViewCase& c : kCases) {
        SCOPED_TRACE(c.json);
        const std::string text(c.json);
        // Parsing without exceptions gives a discarded value for bad text, and is_object() is
        // false for that as well as for valid text such as [1], so one comparison covers both
        // refusals.
        const auto dom = nlohmann::ordered_json::parse(text, nullptr, false);
        const auto view =
            JsonObjectView::parse(QByteArrayView(text.data(), qsizetype(text.size())));
        ASSERT_EQ(view.has_value(), dom.is_object());
        if (!view)
            continue;
        // An 18-digit integer is read in the single pass and a 19-digit one is not, even if it
        // fits in a signed 64-bit integer: 1234567890123456789 still has to come back as
        // Kind::integer.
        EXPECT_EQ(view->wasFlat(), c.flat);
        for (auto it = dom.begin(); it != dom.end(); ++it) {
            const auto* member = view->find(it.key());
            ASSERT_NE(member, nullptr) << it.key();
            const auto& value = it.value();
            if (value.is_string()) {
                EXPECT_EQ(member->kind, Kind::text);
                EXPECT_EQ(member->text, value.get<std::string>());
            } else if (value.is_number_integer() &&
                       !(value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)) {
                // The parser stores a non-negative integer as unsigned, yet is_number_integer()
                // holds for both forms, hence the extra bound: 1765000000000 lands here,
                // 18446744073709551615 falls through to Kind::other.
                EXPECT_EQ(member->kind, Kind::integer);
                EXPECT_EQ(member->integer, value.get<std::int64_t>());
            } else if (value.is_boolean()) {
                EXPECT_EQ(member->kind, Kind::boolean);
                EXPECT_EQ(member->boolean, value.get<bool>());
            } else if (value.is_null()) {
                EXPECT_EQ(member->kind, Kind::null);
            } else {
                EXPECT_EQ(member->kind, Kind::other);
            }
        }
        EXPECT_EQ(view->find("absent"), nullptr);
    }
}

// Long texts are scanned eight bytes at a time: whatever ends a plain run (a quote, an escape,
// a control character, a multi-byte character, a broken one) is found at every offset.
TEST(JsonObjectView, FindsWhatEndsAPlainTextAtEveryOffset) {
    // The escaped newline, the whole two-byte character and 0x7f leave the text valid; the bare
    // quote, the raw tab and the lone lead byte 0xc3 followed by a letter make the parser refuse
    // it.
    for (const std::string special : {"\"", "\\n", "\t", "\xc3\xb1", "\xc3", "\x7f"}) {
        for (std::size_t offset = 0; offset < 24; ++offset) {
            // Offsets 0 to 23 cover three eight-byte steps from the start of the text; at offset 7
            // the two bytes of \xc3\xb1 fall on both sides of a step.
            const std::string text = std::string(offset, 'a') + special + std::string(13, 'b');
            const std::string doc = "{\"x\":\"" + text + "\",\"y\":1}";
            SCOPED_TRACE(doc);
            const auto dom = nlohmann::ordered_json::parse(doc, nullptr, false);
            const auto view =
                JsonObjectView::parse(QByteArrayView(doc.data(), qsizetype(doc.size())));
            ASSERT_EQ(view.has_value(), dom.is_object());
            if (view) {
                ASSERT_NE(view->find("x"), nullptr);
                EXPECT_EQ(view->find("x")->text, dom.at("x").get<std::string>());
            }
        }
    }
}

struct LimitCase {
    const char* name;
    std::string json;
    bool taken;
};

// The outer object counts as the first level, so nestedLists(4) gives {"x":[[[]]]}. levels must be
// at least 1, since levels - 1 becomes a string length.
std::string nestedLists(int levels) {
    return "{\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

// The keys are the numbers from 0 up, so none repeats and count is the true number of members:
// members(2, true) gives {"0":1,"1":1}. With flat false the one difference is a blank after the
// opening brace.
std::string members(int count, bool flat) {
    std::string doc = flat ? "{" : "{ ";
    for (int i = 0; i < count; ++i)
        doc += (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
    return doc + "}";
}

// Past the limits a document is refused whichever reader meets it, and at once: what lies
// beyond the first value too many is never read (the nesting below is not even closed).
const LimitCase kLimitCases[] = {
    {"nesting at the limit", nestedLists(4), true},
    {"nesting one level deeper", nestedLists(5), false},
    {"endless nesting", "{\"x\":" + std::string(100'000, '['), false},
    {"endless nested objects",
     "{\"a\":" +
         [] {
             std::string s;
             for (int i = 0; i < 20'000; ++i)
                 s += "{\"a\":";
             return s;
         }(),
     false},
    {"a list of values at the limit", "{\"x\":[1,2,3,4,5,6,7,8,9,10]}", true},
    {"members at the limit, flat", members(32, true), true},
    {"one member more, flat", members(33, true), false},
    {"members at the limit, with blanks", members(32, false), true},
    {"one member more, with blanks", members(33, false), false},
    {"a list past the limit",
     "{\"x\":[1" +
         [] {
             // With the leading 1 this makes 41 values in one list.
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += ",1";
             return s;
         }() +
         "]}",
     false},
};

TEST(JsonObjectView, RefusesWhatGoesPastTheLimitsOfADatagram) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        const auto view = JsonObjectView::parse(
            QByteArrayView(c.json.data(), qsizetype(c.json.size())), kDatagramJsonLimits);
        EXPECT_EQ(view.has_value(), c.taken);
    }
}

TEST(JsonObjectView, ARepeatedKeyGivesItsLastValue) {
    const auto view = JsonObjectView::parse(QByteArrayView(R"({"x":1,"y":true,"x":"two"})"));
    ASSERT_TRUE(view);
    ASSERT_NE(view->find("x"), nullptr);
    EXPECT_EQ(view->find("x")->text, "two");
}

} // namespace
