/*
 * Checks when the relay drops, refuses or keeps connections, using raw clients that can stop at
 * any stage. Tests set limits or connections and then call startServer, because the options are
 * copied when the server is built. Long deadlines are reached by raising steadySkewMs rather than
 * by waiting, while short real waits let the relay notice what changed.
 */
#include "raw_connection.h"
#include "relay_fixture.h"

#include <QTest>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

// Long enough for the relay to have looked at its deadlines again (it does every 100 ms).
constexpr int kSettleMs = 400;

// A second loopback address, so that one machine can act as two clients under the limits per
// address.
const QHostAddress kOtherAddress(QStringLiteral("127.0.0.2"));

TEST_F(RelayServerTest, EachStageOfAConnectionHasItsDeadline) {
    struct Case {
        const char* name;
        bool encrypt;
        QByteArray sent;
        // Whole answers that must have come before the clock is moved; 0 makes the wait return at
        // once.
        std::size_t answers; // before the wait
        qint64 deadlineMs;
        // Lines added by the drop itself: the two idle cases add none, the unfinished ones add
        // one.
        std::size_t logLines; // at the drop
    };
    const Case cases[] = {
        {"no TLS handshake", false, "", 0, 10'000, 1},
        {"no request", true, "", 0, 30'000, 0},
        {"half a request line", true, "POST /v1/st", 0, 10'000, 1},
        {"a body cut short", true,
         "POST /v1/state HTTP/1.1\r\nHost: a\r\nContent-Length: 100\r\n\r\n{\"g\":", 0, 10'000, 1},
        {"kept alive after an answer", true, httpPost(QStringLiteral("/v1/other"), "{}"), 1, 30'000,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before the restart, so that each relay begins without the skew left by the case
        // before.
        steadySkewMs = 0;
        startServer();
        RawConnection raw(server->port(), clientTrust(), c.encrypt);
        ASSERT_TRUE(raw.ready());
        if (!c.sent.isEmpty())
            raw.send(c.sent);
        ASSERT_EQ(raw.answers(c.answers).size(), c.answers);
        // Gives the relay time to take in what was sent, so that its deadline is running before
        // the clock jumps.
        QTest::qWait(100);
        const auto linesBefore = logLines().size();
        // For a deadline of 10,000 the clock first jumps to 9,000, and the connection must outlive
        // the 400 ms wait. It then jumps to 10,200, past the deadline, and must be closed.
        steadySkewMs = c.deadlineMs - 1000;
        EXPECT_FALSE(raw.closedWithin(kSettleMs));
        steadySkewMs = c.deadlineMs + 200;
        EXPECT_TRUE(raw.closedWithin(3000));
        EXPECT_EQ(logLines().size() - linesBefore, c.logLines);
    }
}

TEST_F(RelayServerTest, AHeldWatchIsNotIdle) {
    limits.watchHold = std::chrono::milliseconds(60'000);
    startServer();
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    // Watching from the current version leaves the relay nothing new to send, so the request is
    // held instead of answered.
    const auto version = stateOf(facility)["v"].get<qint64>();
    RawConnection raw(server->port(), clientTrust());
    ASSERT_TRUE(raw.ready());
    raw.send(httpPost(QStringLiteral("/v1/watch"),
                      client->seal(facility, {{"dev", "dev-a"}, {"v", version}})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldWatchCount() == 1; }, 3000));
    // Past the 30,000 ms allowed to an idle connection, but short of the 60,000 ms hold.
    steadySkewMs = 45'000;
    EXPECT_FALSE(raw.closedWithin(kSettleMs));
    EXPECT_EQ(server->heldWatchCount(), 1);
    // Now the hold itself is over: the watch is answered with 200 and the version it already had.
    steadySkewMs = 61'000;
    const auto answers = raw.answers(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(Json::parse(answers[0].body.toStdString())["v"], version);
}

TEST_F(RelayServerTest, HandshakesPendingFromOneAddressAreBoundedAndFreedOnClose) {
    connections.maxHandshakesPerAddress = 2;
    startServer();
    // Plain TCP clients never begin TLS, so each one keeps a handshake pending for as long as it
    // is open.
    auto first = std::make_unique<RawConnection>(server->port(), clientTrust(), false);
    RawConnection second(server->port(), clientTrust(), false);
    ASSERT_TRUE(first->ready() && second.ready());
    // ready only shows that TCP connected; the pause lets the relay count both before the third
    // arrives.
    QTest::qWait(100);
    RawConnection third(server->port(), clientTrust(), false);
    EXPECT_TRUE(third.closedWithin(3000));
    // Another address is not held up by them.
    const auto facility = RelayFacility::random();
    RawConnection other(server->port(), clientTrust(), true, kOtherAddress);
    ASSERT_TRUE(other.ready());
    other.send(registration(facility));
    ASSERT_EQ(other.answers(1).size(), 1u);
    EXPECT_EQ(other.answers(1)[0].status, 200);
    // A connection that goes during its handshake frees its slot at once.
    first.reset();
    QTest::qWait(200);
    RawConnection fourth(server->port(), clientTrust(), false);
    ASSERT_TRUE(fourth.ready());
    // Staying open is the proof of a free slot, since the third connection was accepted at first
    // too.
    EXPECT_FALSE(fourth.closedWithin(kSettleMs));
}

TEST_F(RelayServerTest, ConnectionsPastTheBoundsGetA503AndAreClosed) {
    struct Case {
        const char* name;
        int maxConnections;
        int maxPerAddress;
        QHostAddress from; // of the next connection
        int status;
    };
    const Case cases[] = {
        {"past the relay's bound", 2, 100, kOtherAddress, 503},
        {"past one address's bound", 100, 2, QHostAddress(QHostAddress::LocalHost), 503},
        {"another address under its bound", 100, 2, kOtherAddress, 200},
    };
    const auto facility = RelayFacility::random();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connections.maxConnections = c.maxConnections;
        connections.maxPerAddress = c.maxPerAddress;
        startServer();
        auto idle = std::make_unique<RawConnection>(server->port(), clientTrust());
        RawConnection idle2(server->port(), clientTrust());
        ASSERT_TRUE(idle->ready() && idle2.ready());
        {
            // Lives in its own block, so that it is gone before room is tested again below.
            RawConnection next(server->port(), clientTrust(), true, c.from);
            // The handshake succeeds even past a bound, which is what lets the refusal arrive as a
            // readable 503.
            ASSERT_TRUE(next.ready());
            next.send(registration(facility));
            const auto answers = next.answers(1);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].status, c.status);
            if (c.status == 503) {
                EXPECT_EQ(answers[0].body, R"({"error":"relay busy: too many connections"})");
                EXPECT_TRUE(next.closedWithin(3000));
            }
        }
        // One leaving makes room at once.
        idle.reset();
        // Lets the relay see the close before the next client asks for the place.
        QTest::qWait(200);
        RawConnection after(server->port(), clientTrust(), true, c.from);
        ASSERT_TRUE(after.ready());
        after.send(registration(facility));
        ASSERT_EQ(after.answers(1).size(), 1u);
        EXPECT_EQ(after.answers(1)[0].status, 200);
    }
}

TEST_F(RelayServerTest, ARequestOverTheLimitWritesOneLogLine) {
    const QByteArray huge(4 * 1024 * 1024, 'x');
    // The body need not be a valid wrapper: its 4 MiB are refused for size. The answer is ignored,
    // since the connection may break while the body is still being sent, and only the log is
    // checked.
    auto reply = client->start(QStringLiteral("/v1/register"), huge);
    RelayTestClient::finish(*reply);
    QTest::qWait(200);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("413 request too large")))
        << lines[0].toStdString();
}

} // namespace
} // namespace velmora::test
