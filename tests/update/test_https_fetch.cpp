/*
 * Fetches text from a loopback HTTPS server whose answers are written by hand on the socket, so
 * that they can be late, endless, too large or malformed. One test runs a table of such answers
 * under small limits, and the other withholds the trust in the server's certificate. An outcome
 * carries either an answer or an error text, and an HTTP error status still counts as an answer.
 */
#include "core/https_client.h"
#include "core/https_trust.h"
#include "loopback_https.h"
#include "run_task.h"
#include "test_tls.h"
#include "update/https_fetch.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(HttpsFetch, AnswersLimitsAndTimeOuts) {
    QTemporaryDir folder;
    const test::TestTls tls = test::makeTestTls(folder.path());
    HttpsClient client;
    struct Case {
        const char* name;
        std::function<void(QTcpSocket&)> answer;
        int status;   // 0: an error
        QString text; // the body, or the error
    };
    // The limits set below are 200 ms for the head, 300 ms for the body and 16 bytes. Seventeen
    // bytes are one too many, while the declared 1 << 30 is refused although a single byte
    // follows. In the last row 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue.
    const Case cases[] = {
        {"an answer", [](QTcpSocket& s) { s.write(test::responseHead(200, 5) + "hello"); }, 200,
         QStringLiteral("hello")},
        {"a missing file", [](QTcpSocket& s) { s.write(test::responseHead(404, 4) + "gone"); }, 404,
         QStringLiteral("gone")},
        {"no answer", [](QTcpSocket&) {}, 0, QStringLiteral("no answer within 0.2 s")},
        {"too large",
         [](QTcpSocket& s) { s.write(test::responseHead(200, 17) + QByteArray(17, 'x')); }, 0,
         QStringLiteral("the answer is larger than 16 bytes")},
        {"a body trickled a byte at a time",
         [](QTcpSocket& s) {
             // The declared 16 bytes are within the limit, but at one byte per 100 ms they need
             // about 1.6 s. Data keeps arriving, so just a limit on the whole answer, 0.2 s + 0.3
             // s, ends this.
             s.write(test::responseHead(200, 16));
             // The socket owns the timer, so the timer goes with it and never writes to a socket
             // that is gone.
             auto* trickle = new QTimer(&s);
             QObject::connect(trickle, &QTimer::timeout, &s, [&s] { s.write("x"); });
             trickle->start(100ms);
         },
         0, QStringLiteral("the answer did not end within 0.5 s")},
        {"a declared length over the limit",
         [](QTcpSocket& s) { s.write(test::responseHead(200, 1 << 30) + "x"); }, 0,
         QStringLiteral("the answer is larger than 16 bytes")},
        {"not UTF-8", [](QTcpSocket& s) { s.write(test::responseHead(200, 2) + "\xc3\x28"); }, 0,
         QStringLiteral("the answer is not UTF-8 text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttps server(
            test::serverConfiguration(tls),
            [&c](const QHttpServerRequest&, QTcpSocket& socket) { c.answer(socket); });
        FetchRequest request;
        request.url = server.url();
        // Trusts the authority that issued the test server's certificate; without it these cases
        // would fail at the handshake.
        request.trust = httpsConfigurationWith(tls.caFile);
        request.headersTimeout = 200ms;
        request.bodyTimeout = 300ms;
        request.maxBodyBytes = 16;
        const FetchOutcome outcome = runTask(fetchText(client, request));
        if (c.status == 0) {
            EXPECT_FALSE(outcome.answer);
            EXPECT_EQ(outcome.error, c.text);
        } else {
            ASSERT_TRUE(outcome.answer) << outcome.error.toStdString();
            EXPECT_EQ(outcome.answer->status, c.status);
            EXPECT_EQ(outcome.answer->body, c.text);
        }
    }
}

TEST(HttpsFetch, AnUntrustedServerIsAnError) {
    QTemporaryDir folder;
    const test::TestTls tls = test::makeTestTls(folder.path());
    test::LoopbackHttps server(test::serverConfiguration(tls),
                               [](const QHttpServerRequest&, QTcpSocket& socket) {
                                   socket.write(test::responseHead(200, 2) + "ok");
                               });
    HttpsClient client;
    FetchRequest request;
    request.url = server.url();
    // The server is set up as in the other test, but its authority is not handed over here, so the
    // good answer must never be delivered.
    request.trust = httpsConfigurationWith(QString());
    const FetchOutcome outcome = runTask(fetchText(client, request));
    EXPECT_FALSE(outcome.answer);
    EXPECT_FALSE(outcome.error.isEmpty());
}

} // namespace
} // namespace velmora
