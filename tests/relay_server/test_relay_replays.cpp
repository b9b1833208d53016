/*
 * Checks that a signed request works once, on its own path and near its own time. The server tests
 * seal a wrapper once and post it repeatedly while moving nowMs, the clock they share with the
 * relay, or post bodies to the wrong path, with members added or removed, or with extreme times. A
 * table of one body per path drives two of them. The last test calls ReplayGuard directly, with
 * small bounds, to show when it forgets.
 */
#include "relay_fixture.h"
#include "replay_guard.h"

namespace velmora::test {
namespace {

using Json = nlohmann::json;

constexpr qint64 kMinute = 60 * 1000;

const Json kReplayed{{"error", "replayed request"}};

// Each path's body exactly as devices send it.
struct PathBody {
    const char* path;
    Json body;
};
// The registration stands first because one test posts these in order to a facility the relay has
// not met, and a registration is the request that brings the key along.
const PathBody kDeviceBodies[] = {
    {"/v1/register",
     {{"dev", "dev-a"}, {"plat", "desktop"}, {"name", "Ana"}, {"loc", "Room 12"}, {"lang", "es"}}},
    {"/v1/unregister", {{"dev", "dev-a"}}},
    {"/v1/state", Json::object()},
    {"/v1/event",
     {{"t", "ack"},
      {"a", "dev-b-1797600000000"},
      {"dev", "dev-a"},
      {"o", "dev-b"},
      {"on", "Bo"},
      {"ol", "Desk"},
      {"pkt", "QUNLMQ=="}}},
    {"/v1/watch", {{"dev", "dev-a"}, {"v", 0}}},
};

// Removes the key member and leaves the rest, including the MAC, as it was sealed.
QByteArray withoutKey(const QByteArray& wrapper) {
    auto json = Json::parse(wrapper.toStdString());
    json.erase("k");
    return QByteArray::fromStdString(json.dump());
}

TEST_F(RelayServerTest, ACapturedRequestIsAcceptedOnce) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(facility, "dev-b").status, 200);
    struct Case {
        const char* name;
        const char* path;
        Json body;
    };
    const Case cases[] = {
        {"an unregistration", "/v1/unregister", {{"dev", "dev-b"}}},
        {"a registration",
         "/v1/register",
         {{"dev", "dev-c"}, {"plat", "ios"}, {"name", "C"}, {"loc", "L"}, {"lang", "es"}}},
        {"an alarm",
         "/v1/event",
         {{"t", "alarm"}, {"a", "a-1"}, {"dev", "dev-a"}, {"pkt", "QQ=="}}},
        {"a state fetch", "/v1/state", Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 sentAt = nowMs;
        const QString path = QString::fromLatin1(c.path);
        // Sealed once and posted unchanged from here on, so each later post is a byte-for-byte
        // replay. Only a registration is sealed with the key.
        const auto wrapper =
            client->seal(facility, c.body, path == QLatin1String("/v1/register"), sentAt);
        ASSERT_EQ(client->post(path, wrapper).status, 200);
        // Up to 290 seconds the request is still timely, so it must be recognised as a repeat. At
        // 6 minutes the time check refuses it instead, with a different error.
        for (const qint64 after : {qint64(0), kMinute, qint64(290000)}) {
            SCOPED_TRACE(after);
            nowMs = sentAt + after;
            const auto answer = client->post(path, wrapper);
            EXPECT_EQ(answer.status, 403);
            EXPECT_EQ(answer.body, kReplayed);
        }
        nowMs = sentAt + 6 * kMinute;
        EXPECT_EQ(client->post(path, wrapper).body,
                  Json({{"error", "request time outside the accepted window"}}));
        // Moves on from the replays, so the next case is sealed with a time of its own.
        nowMs = sentAt + 7 * kMinute;
    }
    // The device that left is still gone, and the one that came is listed once.
    std::set<std::string> devices;
    const auto state = stateOf(facility);
    for (const auto& device : state["devices"])
        devices.insert(device["dev"].get<std::string>());
    EXPECT_EQ(devices, (std::set<std::string>{"dev-a", "dev-c"}));
}

TEST_F(RelayServerTest, ARestartStillRefusesWhatWasAcceptedBeforeIt) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(facility, "dev-b").status, 200);
    const auto leave = client->seal(facility, {{"dev", "dev-b"}}, false, nowMs);
    ASSERT_EQ(client->post(QStringLiteral("/v1/unregister"), leave).status, 200);
    // dev-b joins again after the captured request removed it, so a replay that got through would
    // be visible as a missing device.
    ASSERT_EQ(registerDevice(facility, "dev-b").status, 200);

    startServer();
    nowMs += kMinute;
    // Only a minute has passed, so the time check would still let the request in; the refusal has
    // to come from what was kept across the restart.
    EXPECT_EQ(client->post(QStringLiteral("/v1/unregister"), leave).body, kReplayed);
    EXPECT_EQ(stateOf(facility)["devices"].size(), 2u);
    // What left the window is dropped from the store too, and the relay starts as before.
    nowMs += 10 * kMinute;
    ASSERT_EQ(watch(facility, "dev-a", 0).status, 200);
    startServer();
    EXPECT_EQ(stateOf(facility)["devices"].size(), 2u);
}

TEST_F(RelayServerTest, ABodyMadeForOnePathFailsOnEveryOther) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto before = stateOf(facility);
    for (const auto& made : kDeviceBodies) {
        const bool madeWithKey = std::string_view(made.path) == "/v1/register";
        for (const auto& target : kDeviceBodies) {
            // Both references point into the same array, so comparing addresses skips exactly the
            // matching path and leaves 5 x 4 = 20 pairs.
            if (&made == &target)
                continue;
            SCOPED_TRACE(std::string(made.path) + " posted to " + target.path);
            // The key is no part of what the MAC covers: a captured registration loses it on
            // the way to another path; no one without the key can add it to another request.
            auto wrapper = client->seal(facility, made.body, madeWithKey);
            if (std::string_view(target.path) != "/v1/register")
                wrapper = withoutKey(wrapper);
            const auto answer = client->post(QString::fromLatin1(target.path), wrapper);
            // The answer is 400 and not 403: the body is refused for its shape, as the signature
            // itself still fits the facility.
            EXPECT_EQ(answer.status, 400);
        }
    }
    EXPECT_EQ(stateOf(facility)["devices"], before["devices"]);
    EXPECT_EQ(stateOf(facility)["active"], Json::array());
}

TEST_F(RelayServerTest, EachPathTakesItsDevicesBodyAndNoMoreNorLess) {
    const auto facility = RelayFacility::random();
    for (const auto& sent : kDeviceBodies) {
        SCOPED_TRACE(sent.path);
        const QString path = QString::fromLatin1(sent.path);
        EXPECT_EQ(client->post(path, facility, sent.body).status, 200);
        auto extra = sent.body;
        extra["x"] = 1;
        // A member that the path does not know is refused, not ignored. This strictness is what
        // keeps a body made for one path from passing on another.
        EXPECT_EQ(client->post(path, facility, extra).status, 400);
        for (const auto& [key, value] : sent.body.items()) {
            SCOPED_TRACE(key);
            auto missing = sent.body;
            missing.erase(key);
            // These three occur only in the event body. Leaving out any other member of any body
            // must give 400.
            const bool optional = key == "o" || key == "on" || key == "ol";
            EXPECT_EQ(client->post(path, facility, missing).status, optional ? 200 : 400);
        }
    }
    // A wrapper member of no request, and a key on any request but a registration.
    auto wrapper = Json::parse(client->seal(facility, Json::object()).toStdString());
    wrapper["x"] = 1;
    EXPECT_EQ(
        client->post(QStringLiteral("/v1/state"), QByteArray::fromStdString(wrapper.dump())).status,
        400);
    EXPECT_EQ(
        client->post(QStringLiteral("/v1/state"), client->seal(facility, Json::object(), true))
            .status,
        400);
}

TEST_F(RelayServerTest, TimesOutsideAnyClockAreRefusedBeforeAnyArithmetic) {
    // The facility is never registered, and the MAC no longer fits once the time is replaced, yet
    // the expected answer is "malformed request": the time is refused before either of these is
    // looked at.
    const auto stranger = RelayFacility::random();
    const auto good = Json::parse(client->seal(stranger, Json::object()).toStdString());
    struct Case {
        const char* name;
        const char* ts; // spliced in as written
    };
    const Case cases[] = {
        {"the least 64-bit integer", "-9223372036854775808"},
        {"minus one", "-1"},
        {"the greatest 64-bit integer", "9223372036854775807"},
        {"the greatest unsigned 64-bit integer", "18446744073709551615"},
        {"a millisecond into the year 10000", "253402300800001"},
        {"a number beyond 64 bits", "1e300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wrapper = good;
        // Puts a known value in place so that the text "ts":0 can be found and replaced. Splicing
        // text keeps numbers such as 1e300 exactly as written, without passing through a C++
        // integer.
        wrapper["ts"] = 0;
        auto text = QByteArray::fromStdString(wrapper.dump());
        text.replace("\"ts\":0", QByteArray("\"ts\":") + c.ts);
        const auto answer = client->post(QStringLiteral("/v1/state"), text);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, Json({{"error", "malformed request"}}));
    }
}

TEST(ReplayGuard, RemembersWithinTheWindowAndWithinItsBounds) {
    const QString group = QStringLiteral("g");
    const quint64 mac = relay::ReplayGuard::prefixOf(QByteArray(64, 'a'));
    const quint64 other = relay::ReplayGuard::prefixOf(QByteArray(64, 'b'));
    // The MAC is hex text, and its first 16 digits become the 64-bit value: sixteen times 'a'
    // gives 0xaaaaaaaaaaaaaaaa.
    EXPECT_EQ(mac, 0xaaaaaaaaaaaaaaaaull);
    {
        // The window is 1000 ms, with bounds of 10 entries per group and 100 overall. A request
        // timed 5000 is still remembered at 6000, exactly 1000 later, so the edge belongs to the
        // window.
        relay::ReplayGuard guard(1000, 10, 100);
        EXPECT_TRUE(guard.accept(group, 5000, mac, 5000));
        EXPECT_FALSE(guard.accept(group, 5000, mac, 5999));
        EXPECT_TRUE(guard.accept(group, 5001, mac, 5999)) << "another time is another request";
        EXPECT_TRUE(guard.accept(group, 5000, other, 5999)) << "so is another MAC";
        EXPECT_TRUE(guard.accept(QStringLiteral("h"), 5000, mac, 5999)) << "and another group";
        EXPECT_FALSE(guard.accept(group, 5000, mac, 6000)) << "at the window's edge";
        EXPECT_TRUE(guard.accept(group, 9000, other, 9000)); // forgets what left the window
        // Four entries with times 5000 and 5001 were held, one of them from group "h". At 9000 all
        // have left the window and only the new one remains.
        EXPECT_EQ(guard.size(), 1u);
    }
    {
        relay::ReplayGuard guard(1000, 3, 100);
        // Times 1001 to 1004 meet a bound of 3 per group, so the fourth is accepted and pushes out
        // 1001. That is why 1004 is refused afterwards while 1001 is accepted again.
        for (qint64 ts = 1; ts <= 4; ++ts)
            EXPECT_TRUE(guard.accept(group, 1000 + ts, mac, 1000));
        EXPECT_EQ(guard.size(), 3u);
        EXPECT_FALSE(guard.accept(group, 1004, mac, 1000));
        EXPECT_TRUE(guard.accept(group, 1001, mac, 1000)) << "the oldest made room";
    }
    {
        relay::ReplayGuard guard(1000, 100, 4);
        for (int facility = 0; facility < 8; ++facility) {
            for (qint64 ts = 1; ts <= 3; ++ts)
                EXPECT_TRUE(guard.accept(QString::number(facility), 1000 + ts, mac, 1000));
        }
        // 8 groups with 3 requests each make 24 accepted requests, none of them expired, yet at
        // most 12 may remain: the overall bound of 4 plus one for each group.
        EXPECT_LE(guard.size(), 4u + 8u);
    }
}

} // namespace
} // namespace velmora::test
