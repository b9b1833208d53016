/*
 * Checks how registrations and events change what a facility's devices are told, and how long that
 * lasts. Tests send requests through the fixture, read the result back with stateOf, and compare
 * devices, active alarms, cleared alarms and the version v. The version must move when something
 * watchers care about changes and stay put on a repeat. Time limits are tested by moving nowMs,
 * and persistence by starting the server again on the same database.
 */
#include "relay_fixture.h"

#include <set>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

// Returns a set, so the comparison does not depend on the order in which the relay lists alarms.
std::set<std::string> activeIds(const Json& state) {
    std::set<std::string> ids;
    for (const auto& alarm : state["active"])
        ids.insert(alarm["a"].get<std::string>());
    return ids;
}

std::set<std::string> clearedIds(const Json& state) {
    // Unlike "active", which is an array, "cleared" is an object from alarm id to the packet of
    // its clear, so the ids are its keys.
    std::set<std::string> ids;
    for (const auto& [id, pkt] : state["cleared"].items())
        ids.insert(id);
    return ids;
}

TEST_F(RelayServerTest, EventsMoveTheFacilityState) {
    // One event and the state expected after it; "changes" says whether v must differ from its
    // value after the step before.
    struct Step {
        const char* name;
        const char* type;
        const char* alarm;
        const char* dev;
        const char* pkt;
        bool changes;
        std::set<std::string> active;
        std::set<std::string> cleared;
    };
    // The steps share one facility and build on each other, so their order matters. For example,
    // a-1 is raised, acknowledged and cleared, and the later alarm for a-1 must then leave it
    // cleared. A clear for the unseen a-7 is recorded all the same, while an acknowledgement for
    // the unseen a-9 changes nothing.
    const Step steps[] = {
        {"an alarm", "alarm", "a-1", "dev-a", "QUxBUk0x", true, {"a-1"}, {}},
        {"the same alarm again keeps the first packet",
         "alarm",
         "a-1",
         "dev-b",
         "T1RIRVI=",
         false,
         {"a-1"},
         {}},
        {"an acknowledgement", "ack", "a-1", "dev-b", "QUNLMQ==", true, {"a-1"}, {}},
        {"the same device acknowledging again",
         "ack",
         "a-1",
         "dev-b",
         "QUNLMg==",
         false,
         {"a-1"},
         {}},
        {"an acknowledgement of an unknown alarm",
         "ack",
         "a-9",
         "dev-b",
         "QUNLOQ==",
         false,
         {"a-1"},
         {}},
        {"a second alarm", "alarm", "a-2", "dev-b", "QUxBUk0y", true, {"a-1", "a-2"}, {}},
        {"a clear", "clear", "a-1", "dev-c", "Q0xFQVIx", true, {"a-2"}, {"a-1"}},
        {"a cleared alarm coming again",
         "alarm",
         "a-1",
         "dev-a",
         "QUxBUk0x",
         false,
         {"a-2"},
         {"a-1"}},
        {"a clear of an alarm the relay never saw",
         "clear",
         "a-7",
         "dev-c",
         "Q0xFQVI3",
         true,
         {"a-2"},
         {"a-1", "a-7"}},
        {"a clear repeated", "clear", "a-7", "dev-a", "Q0xFQVI4", false, {"a-2"}, {"a-1", "a-7"}},
    };
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    auto version = stateOf(facility)["v"].get<qint64>();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Repeats and events without effect are answered with 200 as well. A failure ends the
        // test, because the later steps would start from the wrong state.
        ASSERT_EQ(event(facility, step.type, step.alarm, step.dev, step.pkt).status, 200);
        const auto state = stateOf(facility);
        EXPECT_EQ(state["v"].get<qint64>() != version, step.changes);
        EXPECT_EQ(activeIds(state), step.active);
        EXPECT_EQ(clearedIds(state), step.cleared);
        // Carried forward so that each step is measured against the one before it, not against the
        // start.
        version = state["v"].get<qint64>();
    }
    const auto state = stateOf(facility);
    // The alarm left is a-2. The acknowledgement belonged to a-1 and must not have passed to it.
    EXPECT_EQ(state["active"][0]["acks"], Json::object());
    EXPECT_EQ(state["cleared"]["a-1"], "Q0xFQVIx");
    // The repeated clear of a-7 carried another packet; the first one is kept.
    EXPECT_EQ(state["cleared"]["a-7"], "Q0xFQVI3");
}

TEST_F(RelayServerTest, RegistrationAndStateAnswerTheActiveAlarmsWithTheirAcks) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    ASSERT_EQ(event(facility, "ack", "a-1", "dev-b", "QUNLMQ==").status, 200);
    // The whole body is compared, so an extra member such as v would fail. dev-b appears among the
    // acks although it registers only afterwards: an acknowledgement does not need a registered
    // sender.
    const auto expected =
        Json::parse(R"({"active":[{"a":"a-1","pkt":"QUxBUk0x","acks":{"dev-b":"QUNLMQ=="}}]})");
    EXPECT_EQ(client->post(QStringLiteral("/v1/state"), facility, Json::object()).body, expected);
    EXPECT_EQ(registerDevice(facility, "dev-b").body, expected);
}

TEST_F(RelayServerTest, FacilitiesDoNotSeeEachOther) {
    const auto first = RelayFacility::random();
    const auto second = RelayFacility::random();
    ASSERT_EQ(registerDevice(first, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(second, "dev-b").status, 200);
    ASSERT_EQ(event(first, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    // Each facility has one device of its own, so a leak would show as a second device or as the
    // alarm a-1.
    const auto state = stateOf(second);
    EXPECT_EQ(state["devices"].size(), 1u);
    EXPECT_EQ(state["devices"][0]["dev"], "dev-b");
    EXPECT_EQ(state["active"], Json::array());
}

TEST_F(RelayServerTest, UnregisterForgetsTheDevice) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(facility, "dev-b").status, 200);
    // This request goes out without "k", which the client adds for the register path alone; the
    // relay verifies it with the key it already holds.
    ASSERT_EQ(client->post(QStringLiteral("/v1/unregister"), facility, {{"dev", "dev-a"}}).status,
              200);
    const auto state = stateOf(facility);
    ASSERT_EQ(state["devices"].size(), 1u);
    EXPECT_EQ(state["devices"][0]["dev"], "dev-b");
}

TEST_F(RelayServerTest, RenamingADeviceMovesTheVersionAndARefreshDoesNot) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a", "Ana").status, 200);
    const auto first = stateOf(facility)["v"];
    // Moves the clock so that the refresh is a later contact, which by itself must not move the
    // version.
    nowMs += 1000;
    ASSERT_EQ(registerDevice(facility, "dev-a", "Ana").status, 200);
    EXPECT_EQ(stateOf(facility)["v"], first);
    ASSERT_EQ(registerDevice(facility, "dev-a", "Ana María").status, 200);
    const auto state = stateOf(facility);
    EXPECT_NE(state["v"], first);
    EXPECT_EQ(state["devices"][0]["name"], "Ana María");
}

TEST_F(RelayServerTest, ADeviceIsLiveFor45SecondsAfterItsLastContact) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    struct Case {
        qint64 afterMs;
        bool live;
    };
    // The limit is exclusive: a device counts as live at 44,999 ms and no longer at 45,000 ms.
    const Case cases[] = {{44'999, true}, {45'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterMs);
        // Counted from kStartMs, when dev-a registered, and not added to the previous case.
        // stateOf reads as another device, so the first reading is no contact from dev-a.
        nowMs = kStartMs + c.afterMs;
        EXPECT_EQ(stateOf(facility)["devices"][0]["live"], c.live);
    }
}

TEST_F(RelayServerTest, ClearsAreKeptForThreeHours) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(event(facility, "clear", "a-1", "dev-a", "Q0xFQVIx").status, 200);
    // One millisecond short of three hours, 10,799,999 ms after the clear, it must still be
    // listed.
    nowMs += 3 * 60 * 60 * 1000 - 1;
    EXPECT_EQ(clearedIds(stateOf(facility)), std::set<std::string>{"a-1"});
    // Now 10,800,001 ms have passed, just beyond the limit. The exact edge is left untested.
    nowMs += 2;
    EXPECT_EQ(clearedIds(stateOf(facility)), std::set<std::string>{});
}

TEST_F(RelayServerTest, ARestartKeepsDevicesAlarmsAndTheVersion) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    ASSERT_EQ(event(facility, "ack", "a-1", "dev-b", "QUNLMQ==").status, 200);
    ASSERT_EQ(event(facility, "clear", "a-0", "dev-b", "Q0xFQVIw").status, 200);
    const auto before = stateOf(facility);

    // Replaces both server and client while the database file and nowMs stay the same, so the two
    // states can be compared whole, with v, "seen" and "live".
    startServer();
    EXPECT_EQ(stateOf(facility), before);
    // The key learnt before the restart still guards the facility.
    const auto impostor = RelayFacility::random();
    // The wrapper pairs the impostor's key with the real facility's group and is signed with that
    // key, so its MAC is consistent. What must fail is the claim that this key belongs to the
    // group.
    EXPECT_EQ(
        client
            ->post(QStringLiteral("/v1/register"),
                   client->seal({impostor.key, facility.group},
                                {{"dev", "x"}, {"name", ""}, {"loc", ""}, {"plat", "d"}}, true))
            .status,
        403);
}

TEST_F(RelayServerTest, LimitsAnswerWithAClearError) {
    // SetUp has already started a server with the earlier limits, so these need the restart below
    // to take effect.
    limits.maxFacilities = 1;
    limits.maxDevicesPerFacility = 2;
    limits.maxAlarmsPerFacility = 1;
    startServer();
    const auto facility = RelayFacility::random();
    // Fills each limit exactly: one facility, two devices, one active alarm and one recent clear.
    // Alarms and clears are counted apart, since both are accepted with maxAlarmsPerFacility at 1.
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(facility, "dev-b").status, 200);
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    ASSERT_EQ(event(facility, "clear", "a-0", "dev-a", "Q0xFQVIw").status, 200);

    struct Case {
        const char* name;
        std::function<RelayAnswer()> request;
        const char* error;
    };
    // Building the table sends nothing. Each request runs when the loop calls it, inside the trace
    // that names its case.
    const Case cases[] = {
        {"another facility", [&] { return registerDevice(RelayFacility::random(), "dev-x"); },
         "relay full: no room for another facility"},
        {"a third device", [&] { return registerDevice(facility, "dev-c"); },
         "relay full: no room for another device of this facility"},
        {"a second active alarm",
         [&] { return event(facility, "alarm", "a-2", "dev-a", "QUxBUk0y"); },
         "relay full: too many active alarms"},
        {"a second recent clear",
         [&] { return event(facility, "clear", "a-3", "dev-a", "Q0xFQVIz"); },
         "relay full: too many recent clears"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = c.request();
        EXPECT_EQ(answer.status, 503);
        // The message is compared word for word, so rewording it in the relay means changing this
        // table too.
        EXPECT_EQ(answer.body, Json({{"error", c.error}}));
    }
    // What is already known still passes.
    EXPECT_EQ(registerDevice(facility, "dev-b").status, 200);
    // The facility is at its alarm limit, but a-1 is already active and takes no new place.
    EXPECT_EQ(event(facility, "alarm", "a-1", "dev-b", "QUxBUk0x").status, 200);
}

} // namespace
} // namespace velmora::test
