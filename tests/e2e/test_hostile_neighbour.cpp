#include "scenario_steps.h"

#include "security/facility_code.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QProcess>

using nlohmann::ordered_json;

namespace {

constexpr int kMeshPort = 47474;
constexpr int kNeighbour = 3; // a namespace on the bridge with no device in it

DeviceSetup facilityMember(int index, const QString& code) {
    return DeviceSetup{QStringLiteral("Device %1").arg(index), QStringLiteral("Room %1").arg(index),
                       code, kMeshPort};
}

bool lostAPeer(const ordered_json& line) {
    return textOf(line, "event") == "peer" && !flagOf(line, "online");
}

} // namespace

// A neighbour without the facility code floods the network with random bytes, envelopes of
// another facility and deep nesting for a few seconds while a device raises: the console still
// answers at once, the alarm reaches the others as without the flood, and nobody is listed
// offline. Before reads were paced by the queue and junk was refused cheaply, the same flood
// delayed alarms by seconds and the kernel dropped most datagrams. The bounds are generous for a
// loaded two-core machine; the benchmark bench/mesh_attack measures the real figures.
TEST(HostileNeighbour, AFloodDelaysNoAlarmAndLosesNoPeer) {
    MESH_LAB_OR_SKIP(lab, 4);
    const QString code = velmora::newFacilityCode();
    ASSERT_TRUE(startDevices(lab, {{0, facilityMember(0, code)},
                                   {1, facilityMember(1, code)},
                                   {2, facilityMember(2, code)}}));
    ASSERT_TRUE(waitMeshFormed(lab, {0, 1, 2}));
    size_t marks[3];
    for (int i = 0; i < 3; ++i)
        marks[i] = lab.device(i).lineCount();

    QProcess flood;
    flood.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"),
                 lab.net().deviceNamespace(kNeighbour), QStringLiteral(MESH_FLOOD_PATH),
                 QStringLiteral("--to"), QStringLiteral("198.18.0.255"), QStringLiteral("--kinds"),
                 QStringLiteral("junk,foreign,nested"), QStringLiteral("--rate"),
                 QStringLiteral("10000"), QStringLiteral("--seconds"), QStringLiteral("4")});
    ASSERT_TRUE(flood.waitForStarted(5000));
    const auto before = lab.net().udpCounters(1);
    HeadlessDevice::pump(1500);

    const DeviceLine status = lab.device(1).command(QStringLiteral("status"));
    ASSERT_EQ(textOf(status.json, "reply"), "status") << lab.device(1).transcript();
    const double statusMs = millis(status.atNs - lab.device(1).lastSentAtNs());
    report("during the flood: status answered", statusMs);
    EXPECT_LT(statusMs, 1000);

    const DeviceLine raised = lab.device(0).command(QStringLiteral("raise"));
    const std::string alarmId = textOf(raised.json, "id");
    ASSERT_FALSE(alarmId.empty()) << raised.json.dump();
    const double raiseMs = millis(raised.atNs - lab.device(0).lastSentAtNs());
    report("during the flood: raise answered", raiseMs);
    EXPECT_LT(raiseMs, 1000);
    for (int i = 1; i < 3; ++i) {
        const auto alarm =
            lab.device(i).waitFor(isEventWith("alarm", "id", alarmId), 3000, marks[i]);
        ASSERT_TRUE(alarm) << "not heard during the flood\n" << lab.transcript();
        const double heardMs = millis(alarm->atNs - lab.device(0).lastSentAtNs());
        report("during the flood: raise -> alarm on " + utf8(lab.device(i).label()), heardMs);
        EXPECT_LT(heardMs, 1000);
    }

    ASSERT_TRUE(flood.waitForFinished(15000));
    const QString sent = QString::fromUtf8(flood.readAllStandardOutput()).trimmed();
    std::printf("[ e2e      ] %s\n", qPrintable(sent));
    const auto after = lab.net().udpCounters(1);
    std::printf("[ e2e      ] device 1's kernel dropped %lld datagrams, took %lld\n",
                static_cast<long long>(after.bufferDrops - before.bufferDrops),
                static_cast<long long>(after.received - before.received));
    // The flood was real, and the device kept its queue from overflowing (before, the kernel
    // dropped two thirds of such a flood, the alarm's copies among them).
    const qint64 taken = after.received - before.received;
    const qint64 dropped = after.bufferDrops - before.bufferDrops;
    EXPECT_GT(taken, 10000);
    EXPECT_LT(dropped * 10, taken + dropped) << dropped << " of " << taken + dropped << " dropped";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(staysQuiet(lab.device(i), lostAPeer, marks[i], 0));

    // And the mesh carries on: the clear reaches everybody.
    const DeviceLine cleared =
        lab.device(2).command(QStringLiteral("clear ") + QString::fromStdString(alarmId));
    ASSERT_EQ(textOf(cleared.json, "reply"), "clear");
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(lab.device(i).waitFor(isEventWith("cleared", "id", alarmId), 3000, marks[i]))
            << lab.device(i).transcript();
    expectCleanExits(lab);
}
