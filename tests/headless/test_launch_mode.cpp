/*
 * Runs launchModeOf over a table of argument lists, one gtest case per row, and compares the mode
 * it returns. Together the rows fix a precedence that does not depend on argument order: help
 * beats provisionCheck, provisionCheck beats headless, and window is what remains when no option
 * matches exactly.
 */
#include "launch_mode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

struct ModeCase {
    std::vector<const char*> argv;
    LaunchMode expected;
};

class LaunchModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(LaunchModes, FollowTheArguments) {
    const auto& argv = GetParam().argv;
    // The vector holds exactly argc pointers and no closing null as main's argv has, so
    // launchModeOf has to stop at the count and not look for a terminator.
    EXPECT_EQ(launchModeOf(static_cast<int>(argv.size()), argv.data()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchModes,
    ::testing::Values(
        ModeCase{{"sondrel"}, LaunchMode::window},
        ModeCase{{"sondrel", "--first", "ñ"}, LaunchMode::window},
        ModeCase{{"sondrel", "--headless"}, LaunchMode::headless},
        ModeCase{{"sondrel", "-x", "--headless"}, LaunchMode::headless},
        ModeCase{{"sondrel", "--help"}, LaunchMode::help},
        ModeCase{{"sondrel", "--headless", "--help"}, LaunchMode::help},
        ModeCase{{"sondrel", "--help", "--headless"}, LaunchMode::help},
        ModeCase{{"sondrel", "--provision", "p.json"}, LaunchMode::provisionCheck},
        ModeCase{{"sondrel", "--provision", "p.json", "--headless"}, LaunchMode::provisionCheck},
        ModeCase{{"sondrel", "--headless", "--provision", "p.json"}, LaunchMode::provisionCheck},
        ModeCase{{"sondrel", "--provision", "p.json", "--help"}, LaunchMode::help},
        // The program's own path is no option, and neither are look-alikes.
        ModeCase{{"--headless"}, LaunchMode::window},
        ModeCase{{"sondrel", "--Headless", "-headless", "headless"}, LaunchMode::window},
        ModeCase{{"sondrel", "--help=1", "-h"}, LaunchMode::window}));

} // namespace
