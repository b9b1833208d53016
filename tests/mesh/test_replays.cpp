// What a neighbour achieves by sending back datagrams it heard: nothing. A sealed datagram is
// taken once while fresh, an old one warns only when its sender is not heard otherwise, and a
// cleared alarm stays cleared across a restart for as long as the relay could hand it back.
#include "mesh/mesh_service.h"
#include "mesh/replay_filter.h"

#include "mesh_fixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kReplayCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");
const QString kSender = QStringLiteral("b0b0b0b0");

// One datagram a neighbour puts on the network at `atMs` (from the start of the case): a new
// seal of the sender's hello, its clock `sealOffsetMs` off ours, or a byte-for-byte copy of an
// earlier new seal (`copyOf` counts the new seals from 0).
struct Step {
    qint64 atMs;
    qint64 sealOffsetMs = 0;
    int copyOf = -1;
};

struct DatagramCase {
    const char* name;
    std::vector<Step> steps;
    int taken;   // datagrams the transport hands to the mesh
    bool warns;  // the clock warning at the end
    bool online; // the sender listed online at the end
};

const DatagramCase kDatagramCases[] = {
    {"OneBroadcastThroughTwoTargetsIsTakenOnce", {{0}, {0, 0, 0}}, 1, false, true},
    {"ACopyReplayed100SecondsLaterIsDropped", {{0}, {100'000, 0, 0}}, 1, false, false},
    {"ACopyReplayedAtTheEdgeOfTheWindowIsDropped", {{0}, {299'000, 0, 0}}, 1, false, false},
    {"ANewSealOfTheSameMessageIsTaken", {{0}, {1'000}}, 2, false, true},
    {"AnOldCopyOfAnActiveSenderWarnsNobody",
     {{0}, {290'000}, {301'000, 0, 0}, {302'000}},
     4,
     false,
     true},
    {"AnOldCopyOfASilentSenderWarns", {{0}, {301'000, 0, 0}}, 2, true, false},
    {"ASenderWhoseClockStepsBackAMinuteIsStillHeard", {{0}, {1'000, -60'000}}, 2, false, true},
    {"ASenderWhoseClockStepsBackTenMinutesWarns", {{0}, {40'000, -600'000}}, 2, true, false},
    {"ASenderSixMinutesAheadWarnsHoweverOftenItIsHeard",
     {{0, 360'000}, {2'000, 360'000}, {4'000, 360'000}},
     3,
     true,
     false},
    {"ADeadDevicesReplayedHellosDoNotKeepItOnline",
     {{0},
      {2'000},
      {4'000},
      {6'000},
      {12'000, 0, 0},
      {14'000, 0, 1},
      {16'000, 0, 2},
      {18'000, 0, 3},
      {20'000, 0, 3}},
     4,
     false,
     false},
};

class DatagramReplay : public ::testing::TestWithParam<DatagramCase> {
protected:
    ManualClock clock;
};

TEST_P(DatagramReplay, HasNoEffect) {
    const DatagramCase& c = GetParam();
    Device ana(clock, QStringLiteral("Ana"), kReplayCode);
    ana.start();
    int fromSender = 0;
    QObject::connect(ana.mesh->transport(), &MeshTransport::incoming,
                     [&](const Incoming& in) { fromSender += in.msg.senderId == kSender; });
    Probe neighbour(kReplayCode);
    std::vector<QByteArray> seals;
    const qint64 start = clock.nowMs();
    for (const Step& step : c.steps) {
        clock.advance(std::chrono::milliseconds(start + step.atMs - clock.nowMs()));
        if (step.copyOf >= 0) {
            neighbour.sendRaw(seals.at(static_cast<std::size_t>(step.copyOf)));
        } else {
            Msg hello;
            hello.groupId = neighbour.key.groupId();
            hello.senderId = kSender;
            seals.push_back(
                neighbour.key.seal(hello.encode(), clock.now().addMSecs(step.sealOffsetMs)));
            neighbour.sendRaw(seals.back());
        }
        pump(5);
    }
    EXPECT_EQ(fromSender, c.taken);
    EXPECT_EQ(ana.mesh->clockWarning(), c.warns);
    const auto peer = ana.mesh->peer(kSender);
    EXPECT_EQ(peer && ana.mesh->isOnline(*peer), c.online);
}

INSTANTIATE_TEST_SUITE_P(Replays, DatagramReplay, ::testing::ValuesIn(kDatagramCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An alarm heard, then cleared by another device; later its sealed alarm message comes back.
struct ClearedCase {
    const char* name;
    qint64 backAfterMs; // after the clear
    qint64 sealedAgoMs; // how old the seal is when it comes back
    bool viaRelay;
    bool restarted; // the device restarted (its history reloaded) in between
    bool sounds;
};

const ClearedCase kClearedCases[] = {
    {"ACopyOnTheNetworkSoonAfter", 60'000, 70'000, false, false, false},
    {"ACopyOnTheNetworkAfterARestart", 60'000, 70'000, false, true, false},
    {"ACopyFromTheRelay110SecondsLaterAfterARestart", 110'000, 120'000, true, true, false},
    {"ACopyFromTheRelayAtTheEdgeOfItsWindowAfterARestart", 7'180'000, 7'190'000, true, true, false},
    {"AFreshRepeatFromADeviceThatMissedTheClearAfterARestart", 7'000'000, 0, false, true, false},
    {"AFreshRepeatOnceTheClearIsForgotten", 7'201'000, 0, false, true, true},
};

class ClearedReplay : public ::testing::TestWithParam<ClearedCase> {
protected:
    ManualClock clock;
};

TEST_P(ClearedReplay, SoundsOnlyOnceTheClearIsForgotten) {
    const ClearedCase& c = GetParam();
    Device ana(clock, QStringLiteral("Ana"), kReplayCode);
    ana.start();
    const QString alarmId = QStringLiteral("p1-") + QString::number(clock.nowMs());
    const auto message = [&](MsgType type, const QString& from, qint64 sealedAgoMs, bool relay) {
        Msg msg;
        msg.type = type;
        msg.groupId = keyOf(kReplayCode).groupId();
        msg.senderId = from;
        msg.senderName = QStringLiteral("Name of ") + from;
        msg.alarmId = alarmId;
        return Incoming{msg, relay ? QStringLiteral("relay") : QStringLiteral("127.0.0.9"), relay,
                        clock.now().addMSecs(-sealedAgoMs)};
    };
    ana.mesh->handle(message(MsgType::alarm, QStringLiteral("p1"), 0, false));
    clock.jump(10s);
    ana.mesh->handle(message(MsgType::clear, QStringLiteral("p2"), 0, false));
    ASSERT_TRUE(ana.mesh->alarms().isEmpty());
    ana.output.events.clear();

    clock.jump(std::chrono::milliseconds(c.backAfterMs));
    if (c.restarted) {
        runTask(ana.history->flushed());
        ana.mesh.reset();
        ana.history = runTask(AlarmHistory::load(ana.dir.path()));
        ana.makeMesh();
        ana.start();
    }
    ana.mesh->handle(message(MsgType::alarm, QStringLiteral("p3"), c.sealedAgoMs, c.viaRelay));
    EXPECT_EQ(ana.mesh->alarm(alarmId).has_value(), c.sounds);
    EXPECT_EQ(ana.output.events.contains(QStringLiteral("start ") + alarmId), c.sounds);
    EXPECT_EQ(ana.mesh->clearedBy(alarmId).has_value(), !c.sounds);
    if (!c.sounds) {
        EXPECT_EQ(ana.mesh->clearedBy(alarmId), QStringLiteral("Name of p2"));
    }
}

INSTANTIATE_TEST_SUITE_P(Replays, ClearedReplay, ::testing::ValuesIn(kClearedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The filter's memory follows the window: seals go once they are stale, the newest ones too
// when the clock is set back, and never more than its capacity are kept.
TEST(ReplayFilter, ForgetsStaleSealsAndStaysWithinItsCapacity) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);
    ReplayFilter filter(100);
    const auto nonce = [](int i) { return QByteArray::number(i).leftJustified(12, '.'); };
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(filter.firstSight(nonce(i), start, start));
    EXPECT_FALSE(filter.firstSight(nonce(7), start, start.addSecs(300)));
    EXPECT_EQ(filter.size(), 50);
    EXPECT_TRUE(filter.firstSight(nonce(100), start.addSecs(400), start.addSecs(400)));
    EXPECT_EQ(filter.size(), 1) << "the seals of 400 s ago are gone";
    EXPECT_TRUE(filter.firstSight(nonce(7), start, start.addSecs(400))) << "stale: not kept";
    EXPECT_EQ(filter.size(), 1);

    EXPECT_TRUE(filter.firstSight(nonce(101), start, start)) << "the clock set back";
    EXPECT_EQ(filter.size(), 1) << "the seal from the future is gone";

    for (int i = 0; i < 150; ++i)
        filter.firstSight(nonce(200 + i), start.addSecs(i), start.addSecs(i));
    EXPECT_LE(filter.size(), 100);
    EXPECT_FALSE(filter.firstSight(nonce(349), start.addSecs(149), start.addSecs(149)));
}

} // namespace
