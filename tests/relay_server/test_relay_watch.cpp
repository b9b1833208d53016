/*
 * Checks when the relay answers a watch request: at once if the version sent differs from the
 * current one, otherwise when the facility next changes or the hold time ends. Each test registers
 * a device and reads the version through stateOf, because that number decides which path the watch
 * takes. Watches that must stay open while other requests run go through client->start, and a
 * QSignalSpy wait then runs the event loop so they can reach the server before they are counted.
 * Tests that need other limits set them before calling startServer().
 */
#include "relay_fixture.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

TEST_F(RelayServerTest, AWatchThatIsBehindIsAnsweredAtOnce) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto version = stateOf(facility)["v"].get<qint64>();
    // The match has to be exact: version + 5 is ahead of the relay, and it is answered at once
    // like the older values.
    for (const qint64 behind : {qint64(0), version - 1, version + 5}) {
        SCOPED_TRACE(behind);
        QElapsedTimer clock;
        clock.start();
        const auto answer = watch(facility, "dev-a", behind);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body["v"], version);
        // Well below the hold of at least 950 ms that the next test measures, so a held watch
        // cannot pass here.
        EXPECT_LT(clock.elapsed(), 500);
    }
}

TEST_F(RelayServerTest, AnUpToDateWatchIsHeldUntilItsTimeOut) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto state = stateOf(facility);
    QElapsedTimer clock;
    clock.start();
    const auto answer = watch(facility, "dev-a", state["v"].get<qint64>());
    const auto elapsed = clock.elapsed();
    EXPECT_EQ(answer.status, 200);
    // A watch that runs out is no error: it gets 200 and the unchanged state, with the version the
    // client already has.
    EXPECT_EQ(answer.body, state);
    // The lower bound shows that the watch was held, the upper one that it ended by itself, since
    // nothing changes the facility meanwhile.
    EXPECT_GE(elapsed, 950);
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(server->heldWatchCount(), 0);
}

TEST_F(RelayServerTest, AHeldWatchIsAnsweredByTheNextChange) {
    // Far longer than the 2000 ms allowed below, so an answer within that time comes from the
    // change and not from the hold running out.
    limits.watchHold = std::chrono::milliseconds(20000);
    startServer();
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto version = stateOf(facility)["v"].get<qint64>();

    struct Case {
        const char* name;
        std::function<RelayAnswer()> change;
    };
    // The order matters: the acknowledgement and the clear name the alarm a-1 raised first, and
    // the device that leaves is the dev-d added just before.
    const Case cases[] = {
        {"an alarm", [&] { return event(facility, "alarm", "a-1", "dev-b", "QUxBUk0x"); }},
        {"an acknowledgement", [&] { return event(facility, "ack", "a-1", "dev-c", "QUNLMQ=="); }},
        {"a new device", [&] { return registerDevice(facility, "dev-d"); }},
        {"a device leaving",
         [&] {
             return client->post(QStringLiteral("/v1/unregister"), facility, {{"dev", "dev-d"}});
         }},
        {"a clear", [&] { return event(facility, "clear", "a-1", "dev-b", "Q0xFQVIx"); }},
    };
    auto current = version;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = client->start(QStringLiteral("/v1/watch"),
                                   client->seal(facility, {{"dev", "dev-a"}, {"v", current}}));
        auto second = client->start(QStringLiteral("/v1/watch"),
                                    client->seal(facility, {{"dev", "dev-b"}, {"v", current}}));
        QSignalSpy firstDone(first.get(), &QNetworkReply::finished);
        // Only the first reply is spied on; the count of 2 below shows that the second is held as
        // well.
        EXPECT_FALSE(firstDone.wait(300));
        EXPECT_EQ(server->heldWatchCount(), 2);
        // Held watches make their devices live even once their last contact is old.
        nowMs += 60'000;

        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(c.change().status, 200);
        const auto a = RelayTestClient::finish(*first);
        const auto b = RelayTestClient::finish(*second);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, b.body);
        EXPECT_GT(a.body["v"].get<qint64>(), current);
        for (const auto& device : a.body["devices"]) {
            if (device["dev"] == "dev-a") {
                EXPECT_EQ(device["live"], true);
            }
        }
        // The next round must watch from the new version; with the old one it would be behind and
        // answered within the 300 ms.
        current = a.body["v"].get<qint64>();
    }
    EXPECT_EQ(server->heldWatchCount(), 0);
}

TEST_F(RelayServerTest, AWatchOfAnotherFacilityStaysHeld) {
    limits.watchHold = std::chrono::milliseconds(20000);
    startServer();
    const auto facility = RelayFacility::random();
    const auto other = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(registerDevice(other, "dev-o").status, 200);
    const auto version = stateOf(other)["v"].get<qint64>();
    auto held = client->start(QStringLiteral("/v1/watch"),
                              client->seal(other, {{"dev", "dev-o"}, {"v", version}}));
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    QSignalSpy done(held.get(), &QNetworkReply::finished);
    EXPECT_FALSE(done.wait(300));
    EXPECT_EQ(server->heldWatchCount(), 1);
}

TEST_F(RelayServerTest, AWatchWhoseClientLeftIsForgotten) {
    limits.watchHold = std::chrono::milliseconds(20000);
    startServer();
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto version = stateOf(facility)["v"].get<qint64>();
    auto held = client->start(QStringLiteral("/v1/watch"),
                              client->seal(facility, {{"dev", "dev-a"}, {"v", version}}));
    QSignalSpy done(held.get(), &QNetworkReply::finished);
    // Gives the request time to be held before it is aborted; the count of 1 confirms it.
    EXPECT_FALSE(done.wait(300));
    ASSERT_EQ(server->heldWatchCount(), 1);
    held->abort();
    // Polls for up to 50 * 20 = 1000 ms, because the abort takes a moment to reach the server.
    for (int i = 0; i < 50 && server->heldWatchCount() > 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(server->heldWatchCount(), 0);
    EXPECT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
}

TEST_F(RelayServerTest, HeldWatchesBeyondTheLimitAreRefused) {
    limits.watchHold = std::chrono::milliseconds(20000);
    limits.maxHeldWatches = 1;
    startServer();
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto version = stateOf(facility)["v"].get<qint64>();
    auto held = client->start(QStringLiteral("/v1/watch"),
                              client->seal(facility, {{"dev", "dev-a"}, {"v", version}}));
    QSignalSpy done(held.get(), &QNetworkReply::finished);
    EXPECT_FALSE(done.wait(300));
    // This watch is up to date and would need holding, but dev-a has the single place.
    const auto refused = watch(facility, "dev-b", version);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, Json({{"error", "relay full: too many watches"}}));
    // A watch that is behind needs no holding and is still answered.
    EXPECT_EQ(watch(facility, "dev-b", 0).status, 200);
}

TEST_F(RelayServerTest, ARestartedRelayHoldsTheVersionItHadBefore) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    const auto version = stateOf(facility)["v"].get<qint64>();
    startServer();
    QElapsedTimer clock;
    clock.start();
    // Had the restart lost or changed the version, this watch would differ from it and be answered
    // at once, failing the 950 ms check.
    EXPECT_EQ(watch(facility, "dev-a", version).body["v"], version);
    EXPECT_GE(clock.elapsed(), 950);
}

} // namespace
} // namespace velmora::test
