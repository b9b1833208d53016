/*
 * Checks how the host reads the arguments of a method call, which arrive as a loosely typed value
 * that may have any shape. Three tables, one each for volume, sound path and enabled flag, pass
 * such values to the matching function and compare the plain C++ result. None of the functions
 * reports an error: a missing key, a wrong type or an argument that is no map turns into a fixed
 * fallback. The fallbacks differ on purpose of use, being full volume, an empty path and false.
 */
#include "host_arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

struct VolumeCase {
    const char* name;
    EncodableValue arguments;
    float expected;
};

class VolumeArgument : public ::testing::TestWithParam<VolumeCase> {};

// A value outside 0.3 to 1.0 is replaced, not clamped: 0.2 becomes 1.0, not 0.3.
TEST_P(VolumeArgument, IsARealNumberInRangeElseFull) {
    // Tolerates only four float steps, so 1.00001, some 84 steps above 1.0, would fail if it were
    // passed through.
    EXPECT_FLOAT_EQ(volumeArgument(GetParam().arguments), GetParam().expected);
}

// Adds a valid sound path, so the volume is the one thing that varies between cases.
EncodableValue withVolume(EncodableValue volume) {
    return EncodableMap{{"soundPath", "/a.wav"}, {"volume", std::move(volume)}};
}

// Both bounds belong to the range, and 0.29999 and 1.00001 sit just outside it. Not-a-number needs
// its own case because every ordered comparison with it is false, so a check written as "below or
// above the range" would let it through. Keys are case-sensitive: "Volume" counts as missing, and
// so does "volume" as a plain list element.
INSTANTIATE_TEST_SUITE_P(
    Table, VolumeArgument,
    ::testing::Values(
        VolumeCase{"lowest", withVolume(0.3), 0.3f}, VolumeCase{"middle", withVolume(0.65), 0.65f},
        VolumeCase{"highest", withVolume(1.0), 1.0f}, VolumeCase{"below", withVolume(0.2), 1.0f},
        VolumeCase{"justBelow", withVolume(0.29999), 1.0f},
        VolumeCase{"above", withVolume(1.5), 1.0f},
        VolumeCase{"justAbove", withVolume(1.00001), 1.0f},
        VolumeCase{"negative", withVolume(-0.5), 1.0f},
        VolumeCase{"notANumber", withVolume(std::nan("")), 1.0f},
        VolumeCase{"infinite", withVolume(std::numeric_limits<double>::infinity()), 1.0f},
        VolumeCase{"integerInRange", withVolume(std::int64_t{1}), 1.0f},
        VolumeCase{"integerZero", withVolume(std::int64_t{0}), 1.0f},
        VolumeCase{"text", withVolume("0.5"), 1.0f}, VolumeCase{"boolean", withVolume(true), 1.0f},
        VolumeCase{"null", withVolume(EncodableValue()), 1.0f},
        VolumeCase{"missing", EncodableMap{{"soundPath", "/a.wav"}}, 1.0f},
        VolumeCase{"otherCase", EncodableMap{{"Volume", 0.5}}, 1.0f},
        VolumeCase{"notAMap", EncodableValue(0.5), 1.0f},
        VolumeCase{"listOfPairs", EncodableList{"volume", 0.5}, 1.0f},
        VolumeCase{"noArguments", EncodableValue(), 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    EncodableValue arguments;
    std::string expected;
};

class SoundPathArgument : public ::testing::TestWithParam<PathCase> {};

// Empty stands for an empty path as well as for a missing or mistyped one, so callers cannot tell
// these apart.
TEST_P(SoundPathArgument, IsTheTextElseEmpty) {
    EXPECT_EQ(soundPathArgument(GetParam().arguments), GetParam().expected);
}

// The path has to come back byte for byte, including non-ASCII characters, and a list holding one
// path is not unwrapped.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundPathArgument,
    ::testing::Values(PathCase{"plain", EncodableMap{{"soundPath", "/d/sound_v2_triple.wav"}},
                               "/d/sound_v2_triple.wav"},
                      PathCase{"unicode", EncodableMap{{"soundPath", "/d/Sirène ☎.wav"}},
                               "/d/Sirène ☎.wav"},
                      PathCase{"empty", EncodableMap{{"soundPath", ""}}, ""},
                      PathCase{"integer", EncodableMap{{"soundPath", std::int64_t{3}}}, ""},
                      PathCase{"list", EncodableMap{{"soundPath", EncodableList{"/a.wav"}}}, ""},
                      PathCase{"null", EncodableMap{{"soundPath", EncodableValue()}}, ""},
                      PathCase{"missing", EncodableMap{{"volume", 0.5}}, ""},
                      PathCase{"notAMap", EncodableValue("/a.wav"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnabledCase {
    const char* name;
    EncodableValue arguments;
    bool expected;
};

class EnabledArgument : public ::testing::TestWithParam<EnabledCase> {};

// There is no truthiness: 1, 1.0 and "true" all read as false, and so does a bare true that is not
// inside a map.
TEST_P(EnabledArgument, IsTheBooleanElseFalse) {
    EXPECT_EQ(enabledArgument(GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnabledArgument,
    ::testing::Values(EnabledCase{"true", EncodableMap{{"enabled", true}}, true},
                      EnabledCase{"false", EncodableMap{{"enabled", false}}, false},
                      EnabledCase{"one", EncodableMap{{"enabled", std::int64_t{1}}}, false},
                      EnabledCase{"text", EncodableMap{{"enabled", "true"}}, false},
                      EnabledCase{"real", EncodableMap{{"enabled", 1.0}}, false},
                      EnabledCase{"missing", EncodableMap{}, false},
                      EnabledCase{"notAMap", EncodableValue(true), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
