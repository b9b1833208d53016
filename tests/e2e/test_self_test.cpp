#include "scenario_steps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>

using nlohmann::ordered_json;

namespace {

HeadlessDevice::Match isHostCall(const char* method) {
    return isEventWith("host", "method", method);
}

} // namespace

// A real alarm raised elsewhere while this device tests itself: the test ends at once without
// giving the host back, the alarm takes over as any alarm does, and no test result is kept.
// The test itself sends nothing: the other device hears no alarm from it.
TEST(SelfTest, ARealAlarmDuringATestEndsItAndTakesOver) {
    MESH_LAB_OR_SKIP(lab, 2);
    HeadlessDevice& tester = lab.launch(0);
    HeadlessDevice& raiser = lab.launch(1);
    ASSERT_TRUE(tester.waitStarted() && raiser.waitStarted()) << lab.transcript();
    expectReply(tester, QStringLiteral("name Ana"));
    expectReply(tester, QStringLiteral("location Room 1"));
    expectReply(raiser, QStringLiteral("name Bo"));
    expectReply(raiser, QStringLiteral("location Hall"));
    const QString code =
        QString::fromStdString(textOf(expectReply(tester, QStringLiteral("new-facility")), "code"));
    expectReply(raiser, QStringLiteral("join ") + code);
    ASSERT_TRUE(waitMeshFormed(lab, {0, 1}));

    const size_t testerMark = tester.lineCount();
    const size_t raiserMark = raiser.lineCount();
    EXPECT_EQ(tester.command(QStringLiteral("selftest")).json,
              (ordered_json{{"reply", "selftest"}}));
    const auto testStart = tester.waitFor(
        [](const ordered_json& l) {
            return textOf(l, "event") == "host" && textOf(l, "method") == "alarmStart" &&
                   l.at("args").value("title", "") == "TEST: only this computer";
        },
        3000, testerMark);
    ASSERT_TRUE(testStart) << tester.transcript();
    EXPECT_EQ(tester.command(QStringLiteral("selftest")).json,
              (ordered_json{{"error", "selftest refused: a self-test is already running"}}));

    const std::string alarmId = textOf(raiser.command(QStringLiteral("raise")).json, "id");
    ASSERT_FALSE(alarmId.empty());
    ASSERT_TRUE(tester.waitFor(isEventWith("alarm", "id", alarmId), 2000, testerMark))
        << tester.transcript();
    // The alarm's own take-over follows; the test's end never comes.
    const auto alarmStart = tester.waitFor(
        [](const ordered_json& l) {
            return textOf(l, "event") == "host" && textOf(l, "method") == "alarmStart" &&
                   l.at("args").value("title", "") != "TEST: only this computer";
        },
        2000, testerMark);
    ASSERT_TRUE(alarmStart) << tester.transcript();
    EXPECT_TRUE(staysQuiet(tester, isHostCall("alarmStop"), testerMark, 3500))
        << tester.transcript();
    const ordered_json status = expectReply(tester, QStringLiteral("status"));
    EXPECT_EQ(status.at("selfTest"), nullptr);
    EXPECT_EQ(status.at("alarms").size(), 1u);
    // While the alarm is active, a test is refused.
    EXPECT_EQ(tester.command(QStringLiteral("selftest")).json,
              (ordered_json{{"error", "selftest refused: an alarm is active"}}));
    // The raiser heard nothing of the test: its only alarm is its own.
    EXPECT_FALSE(raiser.waitFor(
        [&](const ordered_json& l) {
            return textOf(l, "event") == "alarm" && textOf(l, "id") != alarmId;
        },
        0, raiserMark))
        << raiser.transcript();
    expectReply(raiser, QStringLiteral("clear ") + QString::fromStdString(alarmId));
    ASSERT_TRUE(tester.waitFor(isHostCall("alarmStop"), 3000, testerMark)) << tester.transcript();
    expectCleanExits(lab);
}
