/*
 * Checks the text that toJson gives for each kind of EncodableValue in the table, from null and
 * scalars to empty and nested containers. The result is dumped and compared as a string, so number
 * formatting and member order count.
 */
#include "encodable_json.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct JsonCase {
    EncodableValue value;
    const char* json;
};

class EncodableToJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(EncodableToJson, KeepsKindsAndOrder) {
    EXPECT_EQ(toJson(GetParam().value).dump(), GetParam().json);
}

// The integer is -(2^53 + 1), which a double cannot hold, so a detour through floating point would
// change it. Putting z before a fails if members get sorted.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodableToJson,
    ::testing::Values(JsonCase{EncodableValue(), "null"}, JsonCase{EncodableValue(true), "true"},
                      JsonCase{EncodableValue(std::int64_t{-9007199254740993}),
                               "-9007199254740993"},
                      JsonCase{EncodableValue(1.0), "1.0"}, JsonCase{EncodableValue(0.3), "0.3"},
                      JsonCase{EncodableValue("ñ\"x"), "\"ñ\\\"x\""},
                      JsonCase{EncodableValue(EncodableList{}), "[]"},
                      JsonCase{EncodableValue(EncodableMap{}), "{}"},
                      JsonCase{EncodableValue(EncodableMap{
                                   {"z", 1}, {"a", EncodableList{EncodableMap{{"k", false}}}}}),
                               R"({"z":1,"a":[{"k":false}]})"}));

} // namespace
