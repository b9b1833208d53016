/*
 * Runs the relay's POST call, and the HTTPS client beneath it, against a scripted local TLS
 * server, checking that a JSON object after status 200 comes back as a value and that the failures
 * tried here come back as nothing. A test sets server.answer first, then posts, then looks at the
 * recorded requests or at the time taken. The fixture's post() makes a new call with the shortened
 * limits and runs it to its end. Two tests build their own call to change the address or the
 * trusted certificates, and one drives the client directly to close it in the middle of a request.
 */
#include "relay/relay_post.h"

#include "core/https_client.h"
#include "core/https_trust.h"
#include "relay/relay_answer.h"
#include "scripted_https_server.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTemporaryDir>

using namespace velmora;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The relay's limits, shortened so the cuts take seconds: the shape is what counts.
const RelayTimeouts kShort{.connect = 2000ms, .answer = 1000ms, .watchAnswer = 2500ms};

class RelayPostTest : public ::testing::Test {
protected:
    // Requests must reach the local server directly, whatever proxy the machine is set up with.
    void SetUp() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    std::optional<Json> post(const QString& path, const Json& body = Json::object()) {
        const RelayPost call =
            relayPostTo(server.url(), httpsConfigurationWith(tls.caFile), kShort);
        return runTask(call(path, body));
    }

    // Declaration order matters: the certificates are written into dir, and the server starts with
    // those certificates. Destruction runs the other way, so the directory outlasts both.
    QTemporaryDir dir;
    test::TestTls tls = test::makeTestTls(dir.path());
    ScriptedHttpsServer server{tls};
};

TEST_F(RelayPostTest, PostsCompactUtf8JsonAndReturnsTheObjectOf200) {
    server.answer = {200, "{\"v\":3,\"n\":\"Añá\"}"};
    const auto answer = post(QStringLiteral("/v1/state"), Json{{"name", "Añá"}, {"n", 1}});
    ASSERT_TRUE(answer);
    // Json keeps insertion order and compares it too, so the keys must come back in the order the
    // server sent them.
    EXPECT_EQ(*answer, (Json{{"v", 3}, {"n", "Añá"}}));
    ASSERT_EQ(server.requests.size(), 1);
    const auto& request = server.requests[0];
    EXPECT_TRUE(request.head.startsWith("POST /v1/state HTTP/1.1\r\n")) << request.head.data();
    EXPECT_TRUE(request.head.toLower().contains("content-type: application/json; charset=utf-8"));
    // Comparing bytes fixes the key order, the absence of spaces and the unescaped UTF-8 all at
    // once.
    EXPECT_EQ(request.body, QByteArray("{\"name\":\"Añá\",\"n\":1}"));
}

TEST_F(RelayPostTest, AnythingButAJsonObjectAfter200IsNothing) {
    // The 500, 403 and 302 rows carry valid objects, so the status alone must reject them. The
    // other rows have status 200 and fail on the body; the byte 0xff cannot occur in UTF-8.
    const struct {
        const char* name;
        ScriptedHttpsServer::Answer answer;
    } cases[] = {
        {"200 with an array", {200, "[{\"v\":1}]"}},
        {"500 with an object", {500, "{\"v\":1}"}},
        {"403 with an object", {403, "{\"error\":\"bad mac\"}"}},
        {"a redirect", {302, "{}"}},
        {"bad UTF-8", {200, "{\"n\":\"\xff\"}"}},
        {"not JSON", {200, "ok"}},
        {"empty", {200, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer = c.answer;
        EXPECT_FALSE(post(QStringLiteral("/v1/event")));
    }
}

TEST_F(RelayPostTest, AStalledRelayIsCutAtTheAnswerLimitAndAWatchWaitsLonger) {
    // The path chooses the limit. 2000 ms is past the 1000 ms of an event, 1500 ms is past that
    // too but within the 2500 ms of a watch, and 4000 ms is past both.
    const struct {
        const char* path;
        std::chrono::milliseconds delay;
        bool answered;
    } cases[] = {
        {"/v1/event", 2000ms, false},
        {"/v1/watch", 1500ms, true},
        {"/v1/watch", 4000ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " after " + std::to_string(c.delay.count()) + " ms");
        server.answer = {200, "{}", c.delay};
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(post(QString::fromLatin1(c.path)).has_value(), c.answered);
        const auto limit = QString::fromLatin1(c.path) == QStringLiteral("/v1/watch")
                               ? kShort.watchAnswer
                               : kShort.answer;
        // The limit counts from the request on its way, after the TLS handshake.
        EXPECT_LT(elapsed.elapsed(), limit.count() + 3000);
        // A failure before the limit would have another cause, such as a refused connection, and
        // would prove nothing about the cut.
        if (!c.answered) {
            EXPECT_GE(elapsed.elapsed(), limit.count());
        }
    }
}

TEST_F(RelayPostTest, NoAnswerAtAllAndNoServerAreNothing) {
    // Without a status the server takes the request and stays silent, so the answer limit has to
    // end the call.
    server.answer.status.reset();
    EXPECT_FALSE(post(QStringLiteral("/v1/register")));
    // Nothing normally listens on port 1, so this call fails while connecting and never gets to
    // send.
    const RelayPost nowhere = relayPostTo(QUrl(QStringLiteral("https://127.0.0.1:1")),
                                          httpsConfigurationWith(tls.caFile), kShort);
    EXPECT_FALSE(runTask(nowhere(QStringLiteral("/v1/state"), Json::object())));
}

TEST_F(RelayPostTest, ATrickledOrOverlongAnswerIsNothing) {
    // The wrapping adds 8 bytes to a string that already fills the cap. The JSON is valid, so only
    // its size can reject it.
    const QByteArray overCap = "{\"x\":\"" + QByteArray(kMaxRelayAnswerBytes, 'a') + "\"}";
    // A trickle's gaps of 200 ms are far below the 1000 ms limit, so it is cut only if arriving
    // bytes do not restart that limit. The last row passes its length, 7 bytes of object, 1 NUL
    // and 4 of junk, because a plain C string would end at the NUL and look valid.
    const struct {
        const char* name;
        ScriptedHttpsServer::Answer answer;
    } cases[] = {
        {"a byte every 200 ms", {.body = "{}", .trickle = 200ms}},
        {"over the cap with its length", {.body = overCap}},
        {"over the cap without its length", {.body = overCap, .announceLength = false}},
        {"NUL and junk after the object", {.body = QByteArray("{\"v\":1}\0junk", 12)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer = c.answer;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(post(QStringLiteral("/v1/event")));
        // Within the answer's limit, with room for the handshake; a trickle only at the limit.
        EXPECT_LT(elapsed.elapsed(), kShort.answer.count() + 3000);
        if (c.answer.trickle.count() > 0) {
            EXPECT_GE(elapsed.elapsed(), kShort.answer.count());
        }
    }
}

// What the link's client does when the application quits: the request that waits ends at
// once, and no new one goes out.
TEST_F(RelayPostTest, AClosedClientEndsWhatRunsAndSendsNothingMore) {
    server.answer.status.reset();
    HttpsClient client;
    QNetworkRequest request(server.url());
    request.setSslConfiguration(httpsConfigurationWith(tls.caFile));
    // Both limits exceed the 5 seconds the loops below wait, so an end seen there comes from
    // close() and not from a timeout.
    const ReplyDeadline::Limits limits{.connect = 20s, .headers = 20s, .idle = {}, .answer = {}};
    bool ended = false;
    HttpsAnswer answer;
    QCoro::connect(client.exchange(request, QByteArray("{}"), limits, 1024), &client,
                   [&](HttpsAnswer a) {
                       answer = std::move(a);
                       ended = true;
                   });
    QElapsedTimer elapsed;
    elapsed.start();
    // The request has to be at the server before the client closes; otherwise the test would only
    // show that an unsent request is refused. The same timer runs on through the second loop, so
    // both share the 5 seconds.
    while (server.requests.isEmpty() && elapsed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(server.requests.size(), 1);
    client.close();
    while (!ended && elapsed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(ended);
    // Status 0 stands for no HTTP answer, and the error text says why.
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.isEmpty());
    const HttpsAnswer refused = runTask(client.exchange(request, QByteArray("{}"), limits, 1024));
    EXPECT_EQ(refused.error, QStringLiteral("the application is quitting"));
    // Still the one request from before close(): the second exchange ended without reaching the
    // server.
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(RelayPostTest, ARelayWhoseCertificateIsNotTrustedIsNothing) {
    const RelayPost untrusted =
        relayPostTo(server.url(), httpsConfigurationWith(QString()), kShort);
    EXPECT_FALSE(runTask(untrusted(QStringLiteral("/v1/state"), Json::object())));
    // The handshake fails before any HTTP is sent, so the server has no request to record.
    EXPECT_TRUE(server.requests.isEmpty());
}

} // namespace
