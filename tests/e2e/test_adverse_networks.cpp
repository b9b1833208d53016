#include "scenario_steps.h"

#include "security/facility_code.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDateTime>

#include <cstdio>

using nlohmann::ordered_json;

namespace {

constexpr int kPort = 47474;

// Index 2 becomes "Device 2" in "Room 2". The loss scenario compares the "by" field with these
// names, so the pattern and that check have to change together.
DeviceSetup member(int index, const QString& code, int port = kPort) {
    return DeviceSetup{QStringLiteral("Device %1").arg(index), QStringLiteral("Room %1").arg(index),
                       code, port};
}

// Matches any alarm of one origin, so a test can rule out a device's alarms without knowing their
// ids. The id is copied into the lambda, which therefore does not depend on the device object
// later.
HeadlessDevice::Match alarmFrom(const HeadlessDevice& origin) {
    const std::string id = utf8(origin.deviceId());
    return [id](const ordered_json& line) {
        return textOf(line, "event") == "alarm" && textOf(line, "originId") == id;
    };
}

// Looks at the id and not at the online flag, so an offline report counts as well. For a check of
// silence that is the stricter test.
HeadlessDevice::Match peerEvent(const HeadlessDevice& peer) {
    return isEventWith("peer", "id", utf8(peer.deviceId()));
}

} // namespace

TEST(LossyNetwork, ThirtyPercentLossOnEveryLinkStillDeliversTheAlarmAndTheClear) {
    if (!haveNft())
        GTEST_SKIP() << "needs nft (nftables) for packet loss";
    MESH_LAB_OR_SKIP(lab, 4);
    // The rules are in place before any device is launched, so the very first packets are already
    // subject to the loss.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(lab.net().addInputLoss(i, kPort, 30)) << "nft rule in device " << i;
    const QString code = velmora::newFacilityCode();
    ASSERT_TRUE(startDevices(
        lab,
        {{0, member(0, code)}, {1, member(1, code)}, {2, member(2, code)}, {3, member(3, code)}}));

    // The raise does not wait for the mesh to form: the alarm has to get through even if the
    // devices have not heard of each other yet.
    const DeviceLine raised = lab.device(0).command(QStringLiteral("raise"));
    const std::string alarmId = textOf(raised.json, "id");
    ASSERT_FALSE(alarmId.empty()) << raised.json.dump();
    for (int i = 1; i < 4; ++i) {
        const auto alarm = lab.device(i).waitFor(isEventWith("alarm", "id", alarmId), 8000);
        ASSERT_TRUE(alarm) << lab.transcript();
        report("30 % loss: raise reply -> alarm on " + utf8(lab.device(i).label()),
               millis(alarm->atNs - raised.atNs));
    }

    // Counted before the clear is sent, because a "cleared" line can arrive while command() is
    // still waiting for its reply. A count taken afterwards could skip that line.
    size_t marks[4];
    for (int i = 0; i < 4; ++i)
        marks[i] = lab.device(i).lineCount();
    const DeviceLine cleared =
        lab.device(2).command(QStringLiteral("clear ") + QString::fromStdString(alarmId));
    ASSERT_EQ(textOf(cleared.json, "reply"), "clear");
    for (int i = 0; i < 4; ++i) {
        const auto ended =
            lab.device(i).waitFor(isEventWith("cleared", "id", alarmId), 8000, marks[i]);
        ASSERT_TRUE(ended) << lab.transcript();
        // A device that missed the whole clear burst learns it from another device's answer
        // to its repeated alarm, and that answer carries the answering device's name.
        const std::string by = textOf(ended->json, "by");
        EXPECT_TRUE(by == "Device 0" || by == "Device 1" || by == "Device 2" || by == "Device 3")
            << by;
        if (by != "Device 2")
            std::printf("[ e2e      ] %s learned the clear from %s\n",
                        utf8(lab.device(i).label()).c_str(), by.c_str());
        report("30 % loss: clear reply -> cleared on " + utf8(lab.device(i).label()),
               millis(ended->atNs - cleared.atNs));
    }
    // The loss was real on every link.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(lab.net().droppedBy(i), 0) << "device " << i << " lost nothing";
    expectCleanExits(lab);
}

// Three devices have the right time and the fourth is six minutes ahead. Alarms must not pass
// between the two sides in either direction, and all four devices must show the clock warning in
// their status.
TEST(ClockSkew, ADeviceSixMinutesAheadIsRefusedAndTheOthersWarn) {
    const auto ahead = clockAheadEnvironment(QStringLiteral("+6m"));
    if (!ahead)
        GTEST_SKIP() << "needs libfaketime (package faketime)";
    MESH_LAB_OR_SKIP(lab, 4);
    const QString code = velmora::newFacilityCode();
    // Launched on its own because startDevices has no parameter for the changed environment. Its
    // start is awaited after that of the other three.
    lab.launch(3, member(3, code), *ahead);
    ASSERT_TRUE(
        startDevices(lab, {{0, member(0, code)}, {1, member(1, code)}, {2, member(2, code)}}));
    HeadlessDevice& skewed = lab.device(3);
    ASSERT_TRUE(skewed.waitStarted()) << skewed.transcript();

    for (int i = 0; i < 3; ++i) {
        const auto warning = lab.device(i).waitFor(
            [](const ordered_json& line) {
                // The flag is part of the match, so a line that switches the warning off does not
                // satisfy the wait.
                return textOf(line, "event") == "clockWarning" && flagOf(line, "on");
            },
            5000);
        EXPECT_TRUE(warning) << lab.device(i).transcript();
    }
    // Device 3 is left out because its peers list is expected to stay empty; waiting for it would
    // only run into the timeout.
    ASSERT_TRUE(waitMeshFormed(lab, {0, 1, 2}));

    size_t marks[4];
    for (int i = 0; i < 4; ++i)
        marks[i] = lab.device(i).lineCount();
    const DeviceLine skewedRaise = skewed.command(QStringLiteral("raise"));
    const std::string skewedId = textOf(skewedRaise.json, "id");
    ASSERT_FALSE(skewedId.empty()) << skewedRaise.json.dump();
    // Its alarm id carries its own clock: about six minutes ahead of ours.
    const qint64 aheadMs = QString::fromStdString(skewedId).section(u'-', 1).toLongLong() -
                           QDateTime::currentMSecsSinceEpoch();
    // The part after the first hyphen is a time in milliseconds. Six minutes are 360000 ms, and
    // the 5000 ms of tolerance cover the delay before our own clock is read: an id ending in
    // 1700000360000, read at 1700000001000, gives 359000 and passes.
    EXPECT_NEAR(static_cast<double>(aheadMs), 360000.0, 5000.0);
    const DeviceLine normalRaise = lab.device(0).command(QStringLiteral("raise"));
    ASSERT_FALSE(textOf(normalRaise.json, "id").empty());

    // The raise burst lasts 1.8 s: let it pass completely.
    EXPECT_TRUE(lab.device(1).waitFor(alarmFrom(lab.device(0)), 2000, marks[1]));
    EXPECT_TRUE(lab.device(2).waitFor(alarmFrom(lab.device(0)), 2000, marks[2]));
    // The waits above can end with the first copy of the alarm, so the 2500 ms are counted from
    // there and outlast the burst. The checks below can then use a timeout of 0.
    HeadlessDevice::pump(2500);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(staysQuiet(lab.device(i), alarmFrom(skewed), marks[i], 0));
        EXPECT_TRUE(staysQuiet(lab.device(i), peerEvent(skewed), 0, 0));
        const ordered_json status = expectReply(lab.device(i), QStringLiteral("status"));
        // The event above showed that the warning came on; this shows that it is still on after
        // the alarms.
        EXPECT_TRUE(flagOf(status, "clockWarning")) << status.dump();
    }
    // And the skewed device refuses the others in turn.
    EXPECT_TRUE(staysQuiet(skewed, alarmFrom(lab.device(0)), marks[3], 0));
    const ordered_json skewedStatus = expectReply(skewed, QStringLiteral("status"));
    EXPECT_TRUE(flagOf(skewedStatus, "clockWarning")) << skewedStatus.dump();
    EXPECT_EQ(skewedStatus.at("peers"), ordered_json::array());
    expectCleanExits(lab);
}

// Three devices share a code and the fourth has its own, on the same port. Both sides raise an
// alarm, so the separation is tested in both directions.
TEST(OtherFacility, ADeviceOfAnotherFacilityHearsNothingAndIsNotHeard) {
    MESH_LAB_OR_SKIP(lab, 4);
    const QString code = velmora::newFacilityCode();
    const QString otherCode = velmora::newFacilityCode();
    ASSERT_TRUE(startDevices(lab, {{0, member(0, code)},
                                   {1, member(1, code)},
                                   {2, member(2, code)},
                                   {3, member(3, otherCode)}}));
    ASSERT_TRUE(waitMeshFormed(lab, {0, 1, 2}));
    HeadlessDevice& stranger = lab.device(3);

    size_t marks[4];
    for (int i = 0; i < 4; ++i)
        marks[i] = lab.device(i).lineCount();
    ASSERT_FALSE(textOf(lab.device(0).command(QStringLiteral("raise")).json, "id").empty());
    ASSERT_FALSE(textOf(stranger.command(QStringLiteral("raise")).json, "id").empty());
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(lab.device(i).waitFor(alarmFrom(lab.device(0)), 2000, marks[i]))
            << lab.device(i).transcript();
    // Gives the alarms that should be ignored time to arrive, as the checks below do not wait
    // themselves.
    HeadlessDevice::pump(2500);

    // Any peer line is a failure here, because no other device shares the stranger's facility.
    EXPECT_TRUE(staysQuiet(stranger, isEvent("peer"), 0, 0));
    EXPECT_TRUE(staysQuiet(stranger, alarmFrom(lab.device(0)), 0, 0));
    EXPECT_EQ(expectReply(stranger, QStringLiteral("status")).at("peers"), ordered_json::array());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(staysQuiet(lab.device(i), alarmFrom(stranger), 0, 0));
        EXPECT_TRUE(staysQuiet(lab.device(i), peerEvent(stranger), 0, 0));
        // Traffic from another facility must not be mistaken for a device with a wrong clock
        // either.
        EXPECT_TRUE(staysQuiet(lab.device(i), isEvent("clockWarning"), 0, 0));
    }
    expectCleanExits(lab);
}

// Two of four devices move to another port while running. Each pair must still hear its own alarm
// and miss the one raised by the other pair.
TEST(PortChange, DevicesOnANewPortAreHeardThereAndNotOnTheOldOne) {
    MESH_LAB_OR_SKIP(lab, 4);
    const QString code = velmora::newFacilityCode();
    ASSERT_TRUE(startDevices(
        lab,
        {{0, member(0, code)}, {1, member(1, code)}, {2, member(2, code)}, {3, member(3, code)}}));
    // The devices must know each other before the move. Otherwise later silence could come from a
    // first contact that had not happened yet instead of from the port.
    ASSERT_TRUE(waitMeshFormed(lab, {0, 1, 2, 3}));

    for (int i = 0; i < 2; ++i) {
        const DeviceLine moved = lab.device(i).command(QStringLiteral("port 47475"));
        EXPECT_EQ(moved.json, (ordered_json{{"reply", "port"}}));
        EXPECT_EQ(expectReply(lab.device(i), QStringLiteral("status")).at("port"), 47475);
    }
    size_t marks[4];
    for (int i = 0; i < 4; ++i)
        marks[i] = lab.device(i).lineCount();
    // One device raises on each port, which gives each pair one alarm to hear and one to miss.
    const DeviceLine movedRaise = lab.device(0).command(QStringLiteral("raise"));
    ASSERT_FALSE(textOf(movedRaise.json, "id").empty());
    ASSERT_FALSE(textOf(lab.device(2).command(QStringLiteral("raise")).json, "id").empty());

    const auto heard = lab.device(1).waitFor(alarmFrom(lab.device(0)), 2000, marks[1]);
    ASSERT_TRUE(heard) << lab.transcript();
    report("new port: raise reply -> alarm", millis(heard->atNs - movedRaise.atNs));
    EXPECT_LT(heard->atNs - movedRaise.atNs, 100 * kMsNs);
    EXPECT_TRUE(lab.device(3).waitFor(alarmFrom(lab.device(2)), 2000, marks[3]));
    HeadlessDevice::pump(2500);
    for (int i : {2, 3})
        EXPECT_TRUE(staysQuiet(lab.device(i), alarmFrom(lab.device(0)), marks[i], 0));
    for (int i : {0, 1})
        EXPECT_TRUE(staysQuiet(lab.device(i), alarmFrom(lab.device(2)), marks[i], 0));
    expectCleanExits(lab);
}
