/*
 * Takes one alarm from raise to clear between two devices that have only a relay server in common,
 * and prints how long the stages took. The raiser creates the facility by command and the second
 * device is launched with the resulting code, so their order is fixed. Each must have listed the
 * other as remote before the alarm is raised. The status answers at the end show that the two met
 * as remotes and not as mesh peers.
 */
#include "relay_lab.h"
#include "scenario_steps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using nlohmann::ordered_json;

namespace {

// The ids in a status answer's list under `key` ("peers" or "remotes").
std::set<std::string> idsIn(const ordered_json& status, const char* key) {
    std::set<std::string> ids;
    // A missing key counts as an empty list, so the caller gets an empty set and no exception.
    for (const auto& entry : status.value(key, ordered_json::array()))
        ids.insert(textOf(entry, "id"));
    return ids;
}

} // namespace

// Two devices of one facility with no network between them: the alarm, its acknowledgement and
// its clear travel only through the relay server, and each lists the other as a remote device.
TEST(RelayOnly, AlarmAcknowledgementAndClearCrossTheRelayAlone) {
    RELAY_LAB_OR_SKIP(lab);
    HeadlessDevice& raiser = lab.launch(0);
    ASSERT_TRUE(raiser.waitStarted()) << lab.transcript();
    expectReply(raiser, QStringLiteral("name Ana"));
    expectReply(raiser, QStringLiteral("location Room 1"));
    const QString code =
        QString::fromStdString(textOf(expectReply(raiser, QStringLiteral("new-facility")), "code"));
    // Stops here on a bad code, which would otherwise go into the second device's setup and fail
    // later with a less clear message.
    ASSERT_EQ(code.size(), 24) << utf8(code);
    HeadlessDevice& remote =
        lab.launch(1, DeviceSetup{QStringLiteral("Bo Ñúñez"), QStringLiteral("Front desk"), code});
    ASSERT_TRUE(remote.waitStarted()) << lab.transcript();
    const std::string raiserId = utf8(raiser.deviceId());
    const std::string remoteId = utf8(remote.deviceId());

    // Each learns of the other from the relay's device list.
    const auto raiserSeen = remote.waitFor(
        [&](const ordered_json& line) {
            return textOf(line, "event") == "remote" && textOf(line, "id") == raiserId;
        },
        15000);
    ASSERT_TRUE(raiserSeen) << lab.transcript();
    // Counted from the start of the second device, because the raiser was already running by then.
    report("started -> raiser listed as remote", millis(raiserSeen->atNs - remote.startedAtNs()));
    // Name and location were set on the raiser by command, so finding them here shows that the
    // relay's list passes them on.
    EXPECT_EQ(raiserSeen->json, (ordered_json{{"event", "remote"},
                                              {"id", raiserId},
                                              {"name", "Ana"},
                                              {"location", "Room 1"},
                                              {"platform", "desktop"}}));
    const auto remoteSeen = raiser.waitFor(isEventWith("remote", "id", remoteId), 15000);
    ASSERT_TRUE(remoteSeen) << lab.transcript();
    report("started -> listed as remote by the raiser",
           millis(remoteSeen->atNs - remote.startedAtNs()));

    // Both counts come before the raise: alarm and acknowledgement can arrive while command() is
    // still waiting for the reply.
    const size_t raiserMark = raiser.lineCount();
    const size_t remoteMark = remote.lineCount();
    const DeviceLine raised = raiser.command(QStringLiteral("raise"));
    const std::string alarmId = textOf(raised.json, "id");
    ASSERT_FALSE(alarmId.empty()) << raised.json.dump();

    // The waits across the relay allow 10 s, and the measured times are only printed; no tighter
    // limit is checked.
    const auto alarm = remote.waitFor(isEventWith("alarm", "id", alarmId), 10000, remoteMark);
    ASSERT_TRUE(alarm) << lab.transcript();
    report("raise reply -> alarm through the relay", millis(alarm->atNs - raised.atNs));
    EXPECT_EQ(textOf(alarm->json, "originId"), raiserId);
    EXPECT_EQ(textOf(alarm->json, "originName"), "Ana");
    EXPECT_EQ(textOf(alarm->json, "originLocation"), "Room 1");
    EXPECT_FALSE(flagOf(alarm->json, "mine"));

    // The name is matched along with the ids, so its letters outside ASCII have to cross the relay
    // unchanged.
    auto ackFromRemote = [&](const ordered_json& line) {
        return textOf(line, "event") == "ack" && textOf(line, "alarm") == alarmId &&
               textOf(line, "device") == remoteId && textOf(line, "name") == "Bo Ñúñez";
    };
    const auto ack = raiser.waitFor(ackFromRemote, 10000, raiserMark);
    ASSERT_TRUE(ack) << lab.transcript();
    report("raise reply -> ack through the relay", millis(ack->atNs - raised.atNs));
    std::set<std::string> acknowledgers;
    const ordered_json alarmStatus = expectReply(raiser, QStringLiteral("status"));
    for (const auto& entry : alarmStatus.at("alarms")) {
        if (textOf(entry, "id") != alarmId)
            continue;
        for (const auto& by : entry.at("acks"))
            acknowledgers.insert(textOf(by, "device"));
    }
    // Exactly one acknowledger is expected: the raiser must not be listed for its own alarm.
    EXPECT_EQ(acknowledgers, std::set<std::string>{remoteId}) << alarmStatus.dump();

    // A new count keeps lines from the raise stage out of the wait for the clear.
    const size_t clearMark = remote.lineCount();
    const DeviceLine cleared =
        raiser.command(QStringLiteral("clear ") + QString::fromStdString(alarmId));
    EXPECT_EQ(cleared.json, (ordered_json{{"reply", "clear"}}));
    const auto ended = remote.waitFor(isEventWith("cleared", "id", alarmId), 10000, clearMark);
    ASSERT_TRUE(ended) << lab.transcript();
    report("clear reply -> cleared through the relay", millis(ended->atNs - cleared.atNs));
    // Here the raiser clears its own alarm, so "by" must hold the name that was set on it at the
    // start.
    EXPECT_EQ(ended->json, (ordered_json{{"event", "cleared"}, {"id", alarmId}, {"by", "Ana"}}));

    // Nothing came over a LAN: neither heard the other as a mesh peer.
    const ordered_json raiserStatus = expectReply(raiser, QStringLiteral("status"));
    const ordered_json remoteStatus = expectReply(remote, QStringLiteral("status"));
    // The remotes must be exactly the other device, while the peers are only searched for that one
    // id.
    EXPECT_EQ(idsIn(raiserStatus, "remotes"), std::set<std::string>{remoteId});
    EXPECT_EQ(idsIn(remoteStatus, "remotes"), std::set<std::string>{raiserId});
    EXPECT_EQ(idsIn(raiserStatus, "peers").count(remoteId), 0u) << raiserStatus.dump();
    EXPECT_EQ(idsIn(remoteStatus, "peers").count(raiserId), 0u) << remoteStatus.dump();
    EXPECT_EQ(remoteStatus.at("alarms"), ordered_json::array());

    // The raiser ends first, so the second device also has to exit with 0 after its counterpart
    // has gone.
    EXPECT_EQ(raiser.endInputAndWait(), 0) << raiser.transcript();
    EXPECT_EQ(remote.endInputAndWait(), 0) << remote.transcript();
}
