/*
 * Sends requests to a relay server and checks the bounds it keeps: the room for clears of unknown
 * alarms, the bytes stored for a facility, the rate of new facilities from one address and the
 * time a silent facility is remembered. The server tests that change `limits` do so before calling
 * startServer(), then register devices, since events are sent for registered facilities. Time is
 * moved by setting `nowMs`, so days pass without waiting. The last two tests use AddressBudget
 * directly and pass the time with each call.
 */
#include "address_budget.h"
#include "relay_fixture.h"

namespace velmora::test {
namespace {

using Json = nlohmann::json;

constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;

// Builds base64 text of the wanted length from three quarters as many raw bytes. For 30 * 1024 it
// encodes 23040 bytes into 30720 characters. The length is exact only for multiples of four, as
// the division drops the rest: 10 gives 8 characters.
std::string packetOf(qsizetype bytes) {
    return QByteArray(bytes / 4 * 3, 'p').toBase64().toStdString();
}

TEST_F(RelayServerTest, ClearsOfUnknownAlarmsDoNotStandInTheWayOfARealOne) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(event(facility, "alarm", "real", "dev-a", "QUxBUk0=").status, 200);
    // Uses up the room for clears of unknown alarms exactly, so that the next unknown one is
    // refused while the clear of the active alarm still has to pass.
    for (int i = 0; i < limits.maxAlarmsPerFacility; ++i)
        ASSERT_EQ(event(facility, "clear", "junk-" + std::to_string(i), "x", "Q0w=").status, 200);
    EXPECT_EQ(event(facility, "clear", "junk-more", "x", "Q0w=").status, 503);

    EXPECT_EQ(event(facility, "clear", "real", "dev-a", "Q0xFQVI=").status, 200);
    const auto state = stateOf(facility);
    EXPECT_EQ(state["active"], Json::array());
    EXPECT_EQ(state["cleared"]["real"], "Q0xFQVI=");
    // Clears of alarms that were active take none of the unknown ones' room either.
    EXPECT_EQ(event(facility, "alarm", "second", "dev-a", "QUxBUk0=").status, 200);
    EXPECT_EQ(event(facility, "clear", "second", "dev-a", "Q0xFQVI=").status, 200);
}

TEST_F(RelayServerTest, AFacilityOverItsByteBudgetIsRefusedButItsClearsPass) {
    // 102400 bytes hold three packets of 30720 (92160) but not a fourth (122880).
    limits.maxFacilityBytes = 100 * 1024;
    startServer();
    const auto facility = RelayFacility::random();
    const auto other = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(other, "dev-o").status, 200);
    const auto big = packetOf(30 * 1024);
    const Json overBudget{{"error", "relay full: too much stored for this facility"}};

    struct Step {
        const char* name;
        const char* type;
        const char* alarm;
        const char* dev;
        int status;
    };
    // The steps build on each other and must stay in this order. The alarm and two
    // acknowledgements fill 92160 bytes, so both following packets are refused. The clear passes
    // although its own packet is just as big, because it ends the alarm and frees what was held
    // for it.
    const Step steps[] = {
        {"an alarm", "alarm", "a-1", "dev-a", 200},
        {"a first acknowledgement", "ack", "a-1", "dev-b", 200},
        {"a second", "ack", "a-1", "dev-c", 200},
        {"a third, past the budget", "ack", "a-1", "dev-d", 503},
        {"another alarm, past the budget", "alarm", "a-2", "dev-a", 503},
        {"the clear of the active alarm", "clear", "a-1", "dev-a", 200},
        {"an alarm in the room the clear freed", "alarm", "a-3", "dev-a", 200},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const auto answer = event(facility, step.type, step.alarm, step.dev, big);
        EXPECT_EQ(answer.status, step.status);
        if (step.status == 503) {
            EXPECT_EQ(answer.body, overBudget);
        }
    }
    // Just a-3 is active: a-1 was cleared and a-2 was refused.
    EXPECT_EQ(stateOf(facility)["active"].size(), 1u);
    // Another facility has a budget of its own, and a restart counts the same bytes.
    EXPECT_EQ(event(other, "alarm", "o-1", "dev-o", big).status, 200);
    startServer();
    // The stored clear and the alarm a-3 make 61440 bytes. This acknowledgement brings them to
    // 92160, and the next would need 122880. A restarted relay that began counting from zero would
    // accept both.
    EXPECT_EQ(event(facility, "ack", "a-3", "dev-b", big).status, 200);
    EXPECT_EQ(event(facility, "ack", "a-3", "dev-c", big).status, 503);
}

TEST_F(RelayServerTest, NewFacilitiesFromOneAddressAreRateLimited) {
    limits.newFacilityBurst = 3;
    limits.newFacilityEvery = std::chrono::minutes(1);
    startServer();
    const auto first = RelayFacility::random();
    ASSERT_EQ(registerDevice(first, "dev-a").status, 200);
    // Together with `first` these use the burst of three, so the next new facility is refused.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(registerDevice(RelayFacility::random(), "dev-a").status, 200);
    const auto refused = registerDevice(RelayFacility::random(), "dev-a");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body,
              Json({{"error", "relay busy: too many new facilities from this address"}}));
    // Facilities that exist are not held up.
    EXPECT_EQ(registerDevice(first, "dev-b").status, 200);
    // One minute gives back one new facility, not the whole burst: the first registration below
    // passes and the second is refused.
    nowMs += 60 * 1000;
    EXPECT_EQ(registerDevice(RelayFacility::random(), "dev-a").status, 200);
    EXPECT_EQ(registerDevice(RelayFacility::random(), "dev-a").status, 503);
}

TEST_F(RelayServerTest, AFacilityWhoseDevicesWereNotHeardFor30DaysIsForgotten) {
    limits.maxFacilities = 2;
    startServer();
    const auto kept = RelayFacility::random();
    const auto silent = RelayFacility::random();
    const auto left = RelayFacility::random();
    ASSERT_EQ(registerDevice(kept, "dev-k").status, 200);
    ASSERT_EQ(registerDevice(silent, "dev-s").status, 200);
    ASSERT_EQ(registerDevice(left, "dev-l").status, 503) << "the relay is full";
    // The watches every ten days are what keeps `kept` alive, while nothing is heard from dev-s.
    for (int day = 10; day <= 30; day += 10) {
        nowMs = kStartMs + day * kDayMs;
        ASSERT_EQ(watch(kept, "dev-k", 0).status, 200);
    }
    // One millisecond short of 30 days the facility is still there. Fetching its state does not
    // count as hearing from its device, or it would outlive the next step.
    nowMs = kStartMs + 30 * kDayMs - 1;
    EXPECT_EQ(stateOf(silent)["devices"].size(), 1u);
    // The facilities are swept once an hour.
    nowMs = kStartMs + 30 * kDayMs + 60 * 60 * 1000;
    EXPECT_EQ(client->post(QStringLiteral("/v1/state"), silent, Json::object()).body,
              Json({{"error", "unknown facility"}}));
    EXPECT_EQ(stateOf(kept)["devices"].size(), 1u);
    ASSERT_EQ(registerDevice(left, "dev-l").status, 200) << "its room is free again";

    // One whose last device left is forgotten 30 days after it left.
    ASSERT_EQ(client->post(QStringLiteral("/v1/unregister"), left, {{"dev", "dev-l"}}).status, 200);
    // The count starts anew when dev-l leaves. Three steps of ten days reach 30 days, and the
    // extra hour after the loop lets the sweep come round.
    for (int day = 10; day <= 30; day += 10) {
        nowMs += 10 * kDayMs;
        ASSERT_EQ(watch(kept, "dev-k", 0).status, 200);
    }
    nowMs += 60 * 60 * 1000;
    EXPECT_EQ(client->post(QStringLiteral("/v1/state"), left, Json::object()).status, 403);
    EXPECT_EQ(stateOf(kept)["devices"].size(), 1u);
    // A device of a forgotten facility brings it back with its next registration.
    EXPECT_EQ(registerDevice(silent, "dev-s").status, 200);
    EXPECT_EQ(stateOf(silent)["devices"].size(), 1u);
}

TEST(AddressBudget, OneBucketPerIPv4AddressAndPerIPv6Slash64) {
    // Two tokens for each bucket, one token back every 1000 ms, and room for 100 addresses.
    relay::AddressBudget budget(2, 1000, 100);
    const QHostAddress a(QStringLiteral("192.0.2.1"));
    const QHostAddress b(QStringLiteral("192.0.2.2"));
    const QHostAddress v6(QStringLiteral("2001:db8:1:2::1"));
    const QHostAddress sameSlash64(QStringLiteral("2001:db8:1:2:ffff::9"));
    const QHostAddress otherSlash64(QStringLiteral("2001:db8:1:3::1"));
    EXPECT_TRUE(budget.spend(a, 0));
    EXPECT_TRUE(budget.spend(a, 0));
    EXPECT_FALSE(budget.spend(a, 999));
    EXPECT_TRUE(budget.spend(b, 999));
    EXPECT_TRUE(budget.spend(a, 1000)) << "one token back each second";
    // Both addresses begin with 2001:db8:1:2 and so draw on the same two tokens, which leaves none
    // for the third call. The address under 2001:db8:1:3 has a bucket of its own.
    EXPECT_TRUE(budget.spend(v6, 0));
    EXPECT_TRUE(budget.spend(sameSlash64, 0));
    EXPECT_FALSE(budget.spend(v6, 0));
    EXPECT_TRUE(budget.spend(otherSlash64, 0));
}

TEST(AddressBudget, RemembersAtMostItsBoundOfAddresses) {
    relay::AddressBudget budget(1, 1000, 2);
    const QHostAddress a(QStringLiteral("192.0.2.1"));
    const QHostAddress b(QStringLiteral("192.0.2.2"));
    const QHostAddress c(QStringLiteral("192.0.2.3"));
    EXPECT_TRUE(budget.spend(a, 0));
    EXPECT_TRUE(budget.spend(b, 0));
    // At 500 ms neither bucket has its token back. Dropping one now would forget a spent token and
    // let that address start again with a full bucket.
    EXPECT_FALSE(budget.spend(c, 500)) << "no room while both buckets are spent";
    // At 1000 ms the buckets of a and b are full again, and a full bucket says no more than an
    // address not yet seen, so dropping it loses nothing.
    EXPECT_TRUE(budget.spend(c, 1000)) << "full buckets are dropped to make room";
    EXPECT_TRUE(budget.spend(a, 1000));
}

} // namespace
} // namespace velmora::test
