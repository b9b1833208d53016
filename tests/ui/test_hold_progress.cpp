/*
 * Drives HoldProgress through timed presses, releases and frames and checks its value, firings and
 * motion after each step. The table's cases run through one parameterised test, with a clock that
 * is just a variable set by the test. While held, the value climbs evenly over the hold time; once
 * released, it runs back to zero in 200 ms from wherever it stood. Reaching full fires once and
 * snaps the value to zero.
 */
#include "ui/hold_progress.h"

#include <gtest/gtest.h>

#include <vector>

using velmora::HoldProgress;

namespace {

enum class Act { press, release, frame };

struct Step {
    qint64 atMs;
    Act act;
    double value; // expected right after the step
    int fired;    // expected firings so far
    bool moving;
};

struct HoldCase {
    const char* name;
    int holdFor;
    std::vector<Step> steps;
};

class HoldProgressTest : public testing::TestWithParam<HoldCase> {};

TEST_P(HoldProgressTest, FollowsTheSteps) {
    const HoldCase& c = GetParam();
    qint64 now = 0;
    HoldProgress hold;
    hold.setHoldFor(c.holdFor);
    // The hold time has to be set before this call, because later changes to it are ignored.
    hold.componentComplete();
    // The clock reads now by reference, so now is declared before hold and outlives it.
    hold.setClock([&now] { return now; });
    int fired = 0;
    QObject::connect(&hold, &HoldProgress::fired, [&fired] { ++fired; });
    for (const Step& s : c.steps) {
        // Time moves first, so the action and the checks after it see the step's own time.
        now = s.atMs;
        switch (s.act) {
        case Act::press:
            hold.press();
            break;
        case Act::release:
            hold.release();
            break;
        case Act::frame:
            hold.advance();
            break;
        }
        SCOPED_TRACE(testing::Message() << c.name << " at " << s.atMs << " ms");
        EXPECT_NEAR(hold.value(), s.value, 1e-9);
        EXPECT_EQ(fired, s.fired);
        EXPECT_EQ(hold.moving(), s.moving);
    }
}

// Emptying scales the value at release: from 0.9, after 100 of 200 ms, 0.45 is left. A press while
// emptying continues from there: 0.4995 at 1099 ms gains 0.499 by 1598, giving 0.9985, and is past
// full at 1600, so it fires. Another release restarts the 200 ms from the current value: 0.25 at
// 1600 ms is 0.125 at 1700 and zero at 1800.
const HoldCase kCases[] = {
    {"released at 0.9 s: nothing fires, the ring empties in 200 ms",
     1000,
     {{0, Act::press, 0.0, 0, true},
      {900, Act::frame, 0.9, 0, true},
      {900, Act::release, 0.9, 0, true},
      {1000, Act::frame, 0.45, 0, true},
      {1100, Act::frame, 0.0, 0, false},
      {3000, Act::frame, 0.0, 0, false}}},
    {"half-full while emptying, then another 0.5 s of holding fires",
     1000,
     {{0, Act::press, 0.0, 0, true},
      {999, Act::frame, 0.999, 0, true},
      {999, Act::release, 0.999, 0, true},
      {1099, Act::press, 0.4995, 0, true},
      {1598, Act::frame, 0.9985, 0, true},
      {1600, Act::frame, 0.0, 1, false}}},
    {"held far beyond: fires once and snaps empty; the late release does nothing",
     1000,
     {{0, Act::press, 0.0, 0, true},
      {1000, Act::frame, 0.0, 1, false},
      {5000, Act::frame, 0.0, 1, false},
      {6000, Act::release, 0.0, 1, false},
      {6100, Act::frame, 0.0, 1, false}}},
    {"a new press after firing starts a new hold",
     1000,
     {{0, Act::press, 0.0, 0, true},
      {1200, Act::frame, 0.0, 1, false},
      {2000, Act::press, 0.0, 1, true},
      {2500, Act::frame, 0.5, 1, true},
      {3000, Act::frame, 0.0, 2, false}}},
    {"a release with nothing moving changes nothing",
     1000,
     {{0, Act::release, 0.0, 0, false}, {100, Act::frame, 0.0, 0, false}}},
    {"a release while emptying starts a new 200 ms run back",
     3000,
     {{0, Act::press, 0.0, 0, true},
      {1500, Act::release, 0.5, 0, true},
      {1600, Act::release, 0.25, 0, true},
      {1700, Act::frame, 0.125, 0, true},
      {1800, Act::frame, 0.0, 0, false}}},
    {"3 s hold: nothing at 2.9 s",
     3000,
     {{0, Act::press, 0.0, 0, true},
      {2900, Act::frame, 2900.0 / 3000.0, 0, true},
      {3000, Act::frame, 0.0, 1, false}}},
};

INSTANTIATE_TEST_SUITE_P(Holds, HoldProgressTest, testing::ValuesIn(kCases));

// The second setHoldFor comes after completion and is dropped without an error, so 3000 stays.
TEST(HoldProgress, HoldTimeIsFixedOnceTheButtonIsComplete) {
    HoldProgress hold;
    hold.setHoldFor(3000);
    hold.componentComplete();
    hold.setHoldFor(500);
    EXPECT_EQ(hold.holdFor(), 3000);
}

} // namespace
