/*
 * Exercises watches, the requests the relay leaves unanswered until the facility's state moves on,
 * and the ordering and back-pressure of pipelined requests. The fixture registers one device and
 * notes the resulting version, and the tests open watches at that version so that they are held.
 * Some watches go through the HTTP client, one connection's worth of bytes at a time goes through
 * RawConnection where order on the wire matters. An event or a registration then releases what is
 * held, and heldWatchCount() shows the relay's side.
 */
#include "raw_connection.h"
#include "relay_fixture.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <set>
#include <thread>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

// Raises the hold to 20 seconds, well beyond the waits of 300 to 3000 ms used on held watches, so
// an answer that arrives within them was caused by something the test did and not by the hold
// running out.
class RelayHoldTest : public RelayServerTest {
protected:
    void SetUp() override {
        RelayServerTest::SetUp();
        limits.watchHold = std::chrono::milliseconds(20000);
        // The limit has to be set before this start, and the device registered after it, so that
        // the server under test has both.
        startServer();
        ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
        version = stateOf(facility)["v"].get<qint64>();
    }
    // Returns while the request is still in flight. The caller owns the reply and must keep it
    // alive for as long as the watch is meant to be held.
    std::unique_ptr<QNetworkReply> startWatch(const RelayFacility& of, const std::string& dev,
                                              qint64 v) {
        return client->start(QStringLiteral("/v1/watch"),
                             client->seal(of, {{"dev", dev}, {"v", v}}));
    }
    // Runs the event loop for up to 300 ms; wait() gives true as soon as the reply finishes and
    // false on timeout, hence the negation.
    bool heldAfterAWhile(QNetworkReply& reply) {
        QSignalSpy done(&reply, &QNetworkReply::finished);
        return !done.wait(300);
    }
    QByteArray watchRequest(const std::string& dev, qint64 v) {
        return httpPost(QStringLiteral("/v1/watch"),
                        client->seal(facility, {{"dev", dev}, {"v", v}}));
    }

    RelayFacility facility = RelayFacility::random();
    // The version after dev-a registered. A watch that names it already knows the current state,
    // so there is nothing to answer it with yet.
    qint64 version = 0;
};

TEST_F(RelayHoldTest, ANewWatchOfADeviceEndsItsOlderOneWithTheCurrentState) {
    auto older = startWatch(facility, "dev-a", version);
    ASSERT_TRUE(heldAfterAWhile(*older));
    auto newer = startWatch(facility, "dev-a", version);
    const auto answered = RelayTestClient::finish(*older, 2000);
    EXPECT_EQ(answered.status, 200);
    // The version has not moved: the older watch was ended by the newer one, not by a change.
    EXPECT_EQ(answered.body["v"], version);
    EXPECT_TRUE(heldAfterAWhile(*newer));
    EXPECT_EQ(server->heldWatchCount(), 1);
}

// One registered device gives room for 2 x 1 = 2 watches, which dev-a and dev-b fill although
// dev-b is not registered yet, so the third gets 503. The other facility's watch is counted apart,
// which makes 3 held in total.
TEST_F(RelayHoldTest, AFacilityHoldsTwiceItsDevicesInWatches) {
    const auto other = RelayFacility::random();
    ASSERT_EQ(registerDevice(other, "dev-o").status, 200);
    auto otherHeld = startWatch(other, "dev-o", stateOf(other)["v"].get<qint64>());
    auto a = startWatch(facility, "dev-a", version);
    auto b = startWatch(facility, "dev-b", version);
    ASSERT_TRUE(heldAfterAWhile(*a));
    ASSERT_TRUE(heldAfterAWhile(*b));
    const auto refused = watch(facility, "dev-c", version);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, Json({{"error", "relay full: too many watches of this facility"}}));
    EXPECT_TRUE(heldAfterAWhile(*otherHeld));
    EXPECT_EQ(server->heldWatchCount(), 3);
    // A second device makes room for two more.
    ASSERT_EQ(registerDevice(facility, "dev-b").status, 200);
    // Registering dev-b moved the version and so answered the earlier watches. The next watch must
    // name the new version, or it would be answered at once instead of held.
    const auto moved = stateOf(facility)["v"].get<qint64>();
    EXPECT_EQ(RelayTestClient::finish(*a).status, 200);
    auto c = startWatch(facility, "dev-c", moved);
    EXPECT_TRUE(heldAfterAWhile(*c));
}

TEST_F(RelayHoldTest, PipelinedAnswersLeaveInRequestOrder) {
    RawConnection raw(server->port(), clientTrust());
    ASSERT_TRUE(raw.ready());
    raw.send(watchRequest("dev-a", version) +
             httpPost(QStringLiteral("/v1/state"), client->seal(facility, Json::object())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldWatchCount() == 1; }, 3000));
    EXPECT_TRUE(raw.answers(1, 300).empty()) << "the state waits behind the held watch";
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    const auto answers = raw.answers(2);
    ASSERT_EQ(answers.size(), 2u);
    // Only the watch's answer carries "v", which tells the two bodies apart. The one active alarm
    // in the state shows that it was put together after the alarm arrived, not when the request
    // was received.
    const auto watched = Json::parse(answers[0].body.toStdString());
    const auto state = Json::parse(answers[1].body.toStdString());
    EXPECT_GT(watched["v"].get<qint64>(), version);
    EXPECT_FALSE(state.contains("v"));
    EXPECT_EQ(state["active"].size(), 1u);
}

TEST_F(RelayHoldTest, AConnectionWithAMebibyteUnreadIsNotReadFurther) {
    // About 1.2 MB of state, asked for 16 times by a client that reads nothing for a while.
    const std::string packet = QByteArray(30 * 1024 * 3 / 4, 'p').toBase64().toStdString();
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(event(facility, "alarm", "big-" + std::to_string(i), "dev-a", packet).status,
                  200);
    RawConnection raw(server->port(), clientTrust());
    ASSERT_TRUE(raw.ready());
    QByteArray pipeline;
    for (int i = 0; i < 16; ++i)
        pipeline += httpPost(QStringLiteral("/v1/state"), client->seal(facility, Json::object()));
    // The event goes last, as the 17th request, so its alarm shows up in the state only once the
    // relay has read past all the state requests.
    pipeline += httpPost(
        QStringLiteral("/v1/event"),
        client->seal(facility,
                     {{"t", "alarm"}, {"a", "late"}, {"dev", "dev-a"}, {"pkt", "TEFURQ=="}}));
    raw.send(pipeline);
    // Nothing here reads the connection meanwhile: the checks run without the event loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Asks over a second connection, with blocking calls, because running the event loop would let
    // `raw` start reading. With no answer the set is empty, and the check for 40 alarms fails
    // rather than letting the absence of "late" pass.
    const auto activeIds = [&] {
        RawConnection probe(server->port(), clientTrust(), true, QHostAddress::LocalHost);
        EXPECT_TRUE(probe.readyBlocking());
        probe.send(httpPost(QStringLiteral("/v1/state"), client->seal(facility, Json::object())));
        const auto answers = probe.answersBlocking(1);
        std::set<std::string> ids;
        if (answers.empty())
            return ids;
        const auto state = Json::parse(answers[0].body.toStdString());
        for (const auto& alarm : state["active"])
            ids.insert(alarm["a"].get<std::string>());
        return ids;
    };
    const auto before = activeIds();
    EXPECT_EQ(before.size(), 40u);
    EXPECT_FALSE(before.contains("late")) << "read while its answers were waiting";
    // Reading drains the waiting answers, and the relay then takes up the rest of the pipeline.
    const auto answers = raw.answers(17, 10000);
    ASSERT_EQ(answers.size(), 17u);
    EXPECT_EQ(answers[16].status, 200);
    EXPECT_TRUE(activeIds().contains("late"));
}

// Its request buffer grew past what an idle connection keeps while the watch was held and the
// connection kept reading; the answer then frees it.
TEST_F(RelayHoldTest, AWatchWithLargeHeadersIsAnsweredAfterItsHold) {
    RawConnection raw(server->port(), clientTrust());
    ASSERT_TRUE(raw.ready());
    auto request = watchRequest("dev-a", version);
    // Inserts the padding as the first header field, directly after the CRLF that ends the request
    // line.
    request.insert(request.indexOf("\r\n") + 2, "X-Pad: " + QByteArray(14000, 'p') + "\r\n");
    raw.send(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldWatchCount() == 1; }, 3000));
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    raw.send(httpPost(QStringLiteral("/v1/state"), client->seal(facility, Json::object())));
    const auto answers = raw.answers(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_GT(Json::parse(answers[0].body.toStdString())["v"].get<qint64>(), version);
    EXPECT_EQ(answers[1].status, 200);
}

TEST_F(RelayHoldTest, APipelineOfWatchesHoldsOneAtATime) {
    RawConnection raw(server->port(), clientTrust());
    ASSERT_TRUE(raw.ready());
    QByteArray pipeline;
    for (const auto* dev : {"dev-a", "dev-b", "dev-c", "dev-d"})
        pipeline += watchRequest(dev, version);
    raw.send(pipeline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldWatchCount() == 1; }, 3000));
    // Gives the three watches behind the first time to be taken up wrongly; the count of 1 was
    // already reached before this wait.
    QTest::qWait(300);
    EXPECT_EQ(server->heldWatchCount(), 1);
    // The facility's room for a second watch is still there for another connection.
    auto other = startWatch(facility, "dev-x", version);
    EXPECT_TRUE(heldAfterAWhile(*other));
    EXPECT_EQ(server->heldWatchCount(), 2);
}

} // namespace
} // namespace velmora::test
