#include "scenario_steps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QSet>

#include <set>

using nlohmann::ordered_json;

namespace {

// Collects the device ids under "acks" for one alarm from a fresh status answer. Being a set, the
// result hides order and repeats. An alarm that is not listed gives an empty set, the same as an
// alarm that nobody has acknowledged.
std::set<std::string> ackDevicesInStatus(HeadlessDevice& device, const std::string& alarmId) {
    // A missing "alarms" key becomes a null value, over which the loop below runs zero times.
    const ordered_json status =
        expectReply(device, QStringLiteral("status")).value("alarms", ordered_json());
    std::set<std::string> devices;
    for (const auto& alarm : status) {
        if (textOf(alarm, "id") != alarmId)
            continue;
        for (const auto& ack : alarm.at("acks"))
            devices.insert(textOf(ack, "device"));
    }
    return devices;
}

// The raiser's history.json entry for the alarm, once it holds `key`.
ordered_json historyEntryWith(const HeadlessDevice& device, const std::string& alarmId,
                              const char* key, int timeoutMs) {
    // Stays null and is returned as such when the deadline passes, so the caller has to test for
    // null.
    ordered_json found;
    // The product is 64 bits wide: 3000 ms become 3'000'000'000 ns, more than a 32-bit int can
    // hold.
    const qint64 deadline = testClockNs() + timeoutMs * kMsNs;
    // Another process writes the file, so it may be absent, incomplete or still without the key.
    // Each of these cases only leads to another try 50 ms later.
    while (testClockNs() < deadline) {
        QFile file(device.dataDir() + QStringLiteral("/history.json"));
        if (file.open(QIODevice::ReadOnly)) {
            // With exceptions switched off, broken JSON gives a discarded value, for which
            // is_array() is false.
            const auto history = ordered_json::parse(file.readAll().toStdString(), nullptr, false);
            if (history.is_array()) {
                for (const auto& entry : history) {
                    if (entry.is_object() && textOf(entry, "id") == alarmId && entry.contains(key))
                        return entry;
                }
            }
        }
        HeadlessDevice::pump(50);
    }
    return found;
}

} // namespace

// Four devices join one facility by commands; one raises, the others show it at once and
// acknowledge; a fifth starts ten seconds later and catches up; another device clears it for all.
TEST(AlarmLifecycle, RaisedAcknowledgedCaughtUpByALateDeviceAndClearedEverywhere) {
    MESH_LAB_OR_SKIP(lab, 5);
    for (int i = 0; i < 4; ++i)
        lab.launch(i);
    // These four are launched without a setup, so their first line must report an unconfigured
    // device.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(lab.device(i).waitStarted()) << lab.transcript();
        EXPECT_FALSE(flagOf(lab.device(i).lines().front().json, "configured"));
    }
    HeadlessDevice& raiser = lab.device(0);
    HeadlessDevice& clearer = lab.device(1);
    // The second name has letters outside ASCII. It returns in the acknowledgement, in "by" and in
    // the history, so those checks also cover the UTF-8 handling.
    const char* names[] = {"Ana", "Bo Ñúñez", "Cy", "Dee", "Eve"};
    const char* rooms[] = {"Room 1", "Front desk", "Lab 3", "Hall", "Annex"};
    for (int i = 0; i < 4; ++i) {
        expectReply(lab.device(i), QStringLiteral("name ") + QString::fromUtf8(names[i]));
        expectReply(lab.device(i), QStringLiteral("location ") + QString::fromUtf8(rooms[i]));
    }
    const QString code =
        QString::fromStdString(textOf(expectReply(raiser, QStringLiteral("new-facility")), "code"));
    ASSERT_EQ(code.size(), 24) << utf8(code);
    // Display form, normal form and lower case all join the same facility.
    expectReply(clearer, QStringLiteral("join ") + code);
    expectReply(lab.device(2), QStringLiteral("join ") + QString(code).remove(u'-'));
    expectReply(lab.device(3), QStringLiteral("join ") + code.toLower());
    ASSERT_TRUE(waitMeshFormed(lab, {0, 1, 2, 3}));

    // The fifth count stays 0 until the late device has been launched.
    size_t marks[5] = {};
    for (int i = 0; i < 4; ++i)
        marks[i] = lab.device(i).lineCount();
    const DeviceLine raised = raiser.command(QStringLiteral("raise"));
    const std::string alarmId = textOf(raised.json, "id");
    ASSERT_FALSE(alarmId.empty()) << raised.json.dump();
    // A search with rfind from position 0 can match only at the start, so the result 0 means that
    // the id begins with the raiser's device id and a hyphen.
    EXPECT_EQ(alarmId.rfind(utf8(raiser.deviceId()) + "-", 0), 0u) << alarmId;

    // Active on every other device within 100 ms of the raise reply.
    for (int i = 1; i < 4; ++i) {
        HeadlessDevice& device = lab.device(i);
        // Waits up to 2000 ms although the limit is 100 ms, so a slow alarm shows up with its
        // measured time and not merely as missing.
        const auto alarm = device.waitFor(isEventWith("alarm", "id", alarmId), 2000, marks[i]);
        ASSERT_TRUE(alarm) << lab.transcript();
        const qint64 sinceReply = alarm->atNs - raised.atNs;
        report("raise reply -> alarm on " + utf8(device.label()), millis(sinceReply));
        // The second figure starts when the command is sent, so it also includes the time the
        // raiser takes to answer.
        report("raise command -> alarm on " + utf8(device.label()),
               millis(alarm->atNs - raiser.lastSentAtNs()));
        EXPECT_LT(sinceReply, 100 * kMsNs) << utf8(device.label());
        // The whole object is compared, and ordered_json compares keys in sequence: an added,
        // missing or moved key fails.
        EXPECT_EQ(alarm->json, (ordered_json{{"event", "alarm"},
                                             {"id", alarmId},
                                             {"originId", utf8(raiser.deviceId())},
                                             {"originName", "Ana"},
                                             {"originLocation", "Room 1"},
                                             {"drill", false},
                                             {"mine", false}}));
        // The sound (silent here) and the take-over go through the host.
        const auto start =
            device.waitFor(isEventWith("host", "method", "alarmStart"), 2000, marks[i]);
        ASSERT_TRUE(start) << device.transcript();
        EXPECT_EQ(textOf(start->json.at("args"), "soundPath"), "");
    }
    const auto own = raiser.waitFor(isEventWith("alarm", "id", alarmId), 1000, marks[0]);
    ASSERT_TRUE(own);
    EXPECT_TRUE(flagOf(own->json, "mine"));

    // Acknowledged back by exactly the others.
    std::set<std::string> others;
    for (int i = 1; i < 4; ++i) {
        const std::string id = utf8(lab.device(i).deviceId());
        others.insert(id);
        auto ack = [&](const ordered_json& line) {
            // All four fields must fit, so an acknowledgement from another device or for another
            // alarm does not end this pass.
            return textOf(line, "event") == "ack" && textOf(line, "alarm") == alarmId &&
                   textOf(line, "device") == id && textOf(line, "name") == names[i];
        };
        const auto heard = raiser.waitFor(ack, 2000, marks[0]);
        ASSERT_TRUE(heard) << raiser.transcript();
        report("raise reply -> ack from " + utf8(lab.device(i).label()),
               millis(heard->atNs - raised.atNs));
    }
    // The loop has shown that each of the three acknowledged. Equality adds that nobody else is
    // listed, the raiser included.
    EXPECT_EQ(ackDevicesInStatus(raiser, alarmId), others);
    EXPECT_FALSE(raiser.waitFor(isEventWith("host", "method", "alarmStart"), 0, marks[0]))
        << "a device never sounds its own alarm";

    // Ten seconds after the raise a fifth device starts, already in the facility.
    const qint64 lateStartAt = raised.atNs + 10'000 * kMsNs;
    // pump takes whole milliseconds and the division rounds down, hence the added 1: with 2.5 ms
    // left it pumps 3, and with 0.4 ms left it pumps 1 instead of 0.
    while (testClockNs() < lateStartAt)
        HeadlessDevice::pump(static_cast<int>((lateStartAt - testClockNs()) / kMsNs) + 1);
    // The repeats of ten seconds added no acknowledger.
    EXPECT_EQ(ackDevicesInStatus(raiser, alarmId), others);
    HeadlessDevice& late =
        lab.launch(4, DeviceSetup{QString::fromUtf8(names[4]), QString::fromUtf8(rooms[4]), code});
    ASSERT_TRUE(late.waitStarted()) << late.transcript();
    EXPECT_TRUE(flagOf(late.lines().front().json, "configured"));
    const auto caughtUp = late.waitFor(isEventWith("alarm", "id", alarmId), 5000);
    ASSERT_TRUE(caughtUp) << late.transcript();
    report("late device: started -> alarm", millis(caughtUp->atNs - late.startedAtNs()));
    EXPECT_LT(caughtUp->atNs - late.startedAtNs(), 3500 * kMsNs);
    EXPECT_FALSE(flagOf(caughtUp->json, "mine"));
    others.insert(utf8(late.deviceId()));
    // The search may start at the raise, because the late device did not exist then and cannot
    // have an older acknowledgement.
    const auto lateAck =
        raiser.waitFor(isEventWith("ack", "device", utf8(late.deviceId())), 2000, marks[0]);
    EXPECT_TRUE(lateAck) << raiser.transcript();

    // Cleared by another device: it ends everywhere, the clearer included.
    marks[4] = late.lineCount();
    for (int i = 0; i < 4; ++i)
        marks[i] = lab.device(i).lineCount();
    const DeviceLine cleared =
        clearer.command(QStringLiteral("clear ") + QString::fromStdString(alarmId));
    EXPECT_EQ(cleared.json, (ordered_json{{"reply", "clear"}}));
    // The same line is expected on all five devices, with the clearer's name in "by" even on the
    // clearer itself.
    const ordered_json expected{{"event", "cleared"}, {"id", alarmId}, {"by", names[1]}};
    for (int i = 0; i < 5; ++i) {
        HeadlessDevice& device = lab.device(i);
        const auto ended = device.waitFor(isEventWith("cleared", "id", alarmId), 2000, marks[i]);
        ASSERT_TRUE(ended) << device.transcript();
        EXPECT_EQ(ended->json, expected);
        report("clear reply -> cleared on " + utf8(device.label()),
               millis(ended->atNs - cleared.atNs));
        if (i != 0 && i != 1) {
            EXPECT_TRUE(device.waitFor(isEventWith("host", "method", "alarmStop"), 2000, marks[i]))
                << device.transcript();
        }
    }
    for (int i = 0; i < 5; ++i) {
        const ordered_json status = expectReply(lab.device(i), QStringLiteral("status"));
        EXPECT_EQ(status.at("alarms"), ordered_json::array()) << utf8(lab.device(i).label());
    }

    // The raiser's history names who cleared it and who acknowledged it.
    const ordered_json entry = historyEntryWith(raiser, alarmId, "clearedBy", 3000);
    ASSERT_FALSE(entry.is_null()) << "history.json has no clear of " << alarmId;
    EXPECT_EQ(textOf(entry, "clearedBy"), names[1]);
    EXPECT_TRUE(flagOf(entry, "mine"));
    std::set<std::string> ackNames;
    for (const auto& name : entry.at("acks"))
        ackNames.insert(name.get<std::string>());
    // Eve belongs here too: the acknowledgement of the late device has to reach the history. The
    // raiser's own name must not.
    EXPECT_EQ(ackNames, (std::set<std::string>{names[1], names[2], names[3], names[4]}));

    expectCleanExits(lab);
}
