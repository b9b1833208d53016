#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

#include <vector>

namespace velmora::test {

struct RawAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// A client that sends exactly the bytes a test gives, over TLS or plain TCP, from a chosen
// loopback address, and reads the answers back as they come.
class RawConnection {
public:
    RawConnection(quint16 port, const QSslConfiguration& tls, bool encrypt = true,
                  const QHostAddress& from = QHostAddress::LocalHost, int receiveBuffer = 0);

    // Connected, and through the TLS handshake when encrypted.
    bool ready(int timeoutMs = 5000);
    void send(const QByteArray& bytes);
    // Waits for `count` whole answers in all; returns every answer so far.
    std::vector<RawAnswer> answers(std::size_t count, int timeoutMs = 5000);
    // Whether the server closed the connection within the time.
    bool closedWithin(int timeoutMs);
    // Reads what has come without waiting for more.
    void readNow();
    // As `ready` and `answers`, without running the event loop, so that no other socket of the
    // test reads meanwhile.
    bool readyBlocking(int timeoutMs = 5000);
    std::vector<RawAnswer> answersBlocking(std::size_t count, int timeoutMs = 5000);

    QSslSocket socket;

private:
    void _parse();

    QByteArray _buffer;
    std::vector<RawAnswer> _answers;
    bool _encrypt;
};

} // namespace velmora::test
