/*
 * Sends hand-built HTTP bytes over raw TLS connections to a running relay and checks how it finds
 * the end of a request and which handshakes it completes. Two tests share one request builder: its
 * bad framings must end in 400 and a closed connection, its good ones must leave the connection
 * usable. The third varies the client's TLS settings and sends no request. Each case opens its own
 * connection, so no outcome carries over.
 */
#include "raw_connection.h"
#include "relay_fixture.h"

#include <QSslCipher>

namespace velmora::test {
namespace {

// A request of the given header fields and body, to a path the relay does not serve: framing it
// accepts answers 404 and keeps the connection.
QByteArray requestWith(const QByteArray& fields, const QByteArray& body,
                       const QByteArray& version = "HTTP/1.1") {
    // `fields` must end in CRLF, because the CRLF added after it is the blank line that ends the
    // header. No length is added here, so the caller alone decides the framing.
    return "POST /v1/other " + version + "\r\n" + fields + "\r\n" + body;
}

// Gives exactly `count` fields for a count of 2 or more: two fixed ones, then X-Field-2 up to
// X-Field-(count - 1). For 101 that is 2 + 99, one past the 100 that are still served.
QByteArray manyFields(int count) {
    QByteArray fields = "Host: 127.0.0.1\r\nContent-Length: 2\r\n";
    for (int i = 2; i < count; ++i)
        fields += "X-Field-" + QByteArray::number(i) + ": x\r\n";
    return fields;
}

TEST_F(RelayServerTest, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
    struct Case {
        const char* name;
        QByteArray request;
    };
    const Case cases[] = {
        {"a negative Content-Length", requestWith("Host: a\r\nContent-Length: -1\r\n", "{}")},
        {"two Content-Lengths of one value",
         requestWith("Host: a\r\nContent-Length: 2\r\nContent-Length: 2\r\n", "{}")},
        {"a list as Content-Length", requestWith("Host: a\r\nContent-Length: 2, 2\r\n", "{}")},
        {"two Content-Lengths that differ",
         requestWith("Host: a\r\nContent-Length: 2\r\nContent-Length: 40\r\n", "{}")},
        {"Content-Length with chunked",
         requestWith("Host: a\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n",
                     "2\r\n{}\r\n0\r\n\r\n")},
        {"chunked with Content-Length",
         requestWith("Host: a\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n",
                     "2\r\n{}\r\n0\r\n\r\n")},
        {"an encoding before chunked",
         requestWith("Host: a\r\nTransfer-Encoding: gzip, chunked\r\n", "2\r\n{}\r\n0\r\n\r\n")},
        {"HTTP/1.1 without Host", requestWith("Content-Length: 2\r\n", "{}")},
        {"two Hosts", requestWith("Host: a\r\nHost: b\r\nContent-Length: 2\r\n", "{}")},
        {"101 header fields", requestWith(manyFields(101), "{}")},
        {"no HTTP request line", "HELLO\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection raw(server->port(), clientTrust());
        ASSERT_TRUE(raw.ready());
        raw.send(c.request);
        const auto answers = raw.answers(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status, 400);
        EXPECT_TRUE(answers[0].head.contains("Connection: close"));
        // The header only announces the close; the socket has to follow, or bytes after a doubtful
        // boundary could be taken for another request.
        EXPECT_TRUE(raw.closedWithin(3000));
    }
}

TEST_F(RelayServerTest, PlainFramingIsServedOnTheSameConnection) {
    struct Case {
        const char* name;
        QByteArray request;
    };
    const Case cases[] = {
        {"100 header fields", requestWith(manyFields(100), "{}")},
        {"a chunked body",
         requestWith("Host: a\r\nTransfer-Encoding: chunked\r\n", "2\r\n{}\r\n0\r\n\r\n")},
        {"HTTP/1.0 kept alive, without Host",
         requestWith("Connection: keep-alive\r\nContent-Length: 2\r\n", "{}", "HTTP/1.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection raw(server->port(), clientTrust());
        ASSERT_TRUE(raw.ready());
        // The second copy is read from where the relay believes the first one ended. Had it taken
        // the body too short or too long, the next request line would be garbled and the second
        // answer would not be 404.
        raw.send(c.request);
        raw.send(c.request);
        const auto answers = raw.answers(2);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].status, 404);
        EXPECT_EQ(answers[1].status, 404);
        EXPECT_EQ(raw.socket.state(), QAbstractSocket::ConnectedState);
    }
}

TEST_F(RelayServerTest, TlsOneTwoOffersOnlyAeadSuites) {
    struct Case {
        const char* name;
        QSsl::SslProtocol protocol;
        const char* cipher; // empty: the client's defaults
        bool accepted;
    };
    const Case cases[] = {
        {"TLS 1.3", QSsl::TlsV1_3, "", true},
        {"TLS 1.2 AES-GCM", QSsl::TlsV1_2, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"TLS 1.2 ChaCha20-Poly1305", QSsl::TlsV1_2, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
        {"TLS 1.2 AES-CBC with SHA-1", QSsl::TlsV1_2, "ECDHE-ECDSA-AES128-SHA", false},
        {"TLS 1.2 AES-CBC with SHA-384", QSsl::TlsV1_2, "ECDHE-ECDSA-AES256-SHA384", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tls = clientTrust();
        // Pins the client to a single version, so a refused 1.2 suite cannot be hidden by a 1.3
        // handshake.
        tls.setProtocol(c.protocol);
        if (*c.cipher) {
            const QSslCipher cipher(QString::fromLatin1(c.cipher));
            // A suite the client's TLS library lacks would fail the handshake too, and the rows
            // expecting refusal would then pass without testing the relay.
            ASSERT_FALSE(cipher.isNull()) << "the client cannot offer it";
            tls.setCiphers({cipher});
        }
        RawConnection raw(server->port(), tls);
        EXPECT_EQ(raw.ready(3000), c.accepted);
    }
}

} // namespace
} // namespace velmora::test
