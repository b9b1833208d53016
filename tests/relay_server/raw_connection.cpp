/*
 * Sends raw bytes to a server and cuts what comes back into HTTP answers. readNow moves the
 * socket's bytes into _buffer, and _parse takes whole answers from there into _answers. That list
 * only grows, so the counts given to the waiting methods are totals since the connection began.
 */
#include "raw_connection.h"

#include <QDeadlineTimer>
#include <QTest>

namespace velmora::test {

RawConnection::RawConnection(quint16 port, const QSslConfiguration& tls, bool encrypt,
                             const QHostAddress& from, int receiveBuffer)
    : _encrypt(encrypt) {
    socket.setSslConfiguration(tls);
    // Bound before connecting, because the source address is fixed by then; the port is left to
    // the system.
    socket.bind(from);
    if (receiveBuffer > 0)
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
    if (encrypt)
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    else
        socket.connectToHost(QHostAddress::LocalHost, port);
}

bool RawConnection::ready(int timeoutMs) {
    return QTest::qWaitFor(
        [this] {
            return _encrypt ? socket.isEncrypted()
                            : socket.state() == QAbstractSocket::ConnectedState;
        },
        timeoutMs);
}

void RawConnection::send(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
}

void RawConnection::readNow() {
    _buffer += socket.readAll();
    _parse();
}

std::vector<RawAnswer> RawConnection::answers(std::size_t count, int timeoutMs) {
    (void)QTest::qWaitFor(
        [&] {
            readNow();
            return _answers.size() >= count;
        },
        timeoutMs);
    return _answers;
}

bool RawConnection::readyBlocking(int timeoutMs) {
    return _encrypt ? socket.waitForEncrypted(timeoutMs) : socket.waitForConnected(timeoutMs);
}

std::vector<RawAnswer> RawConnection::answersBlocking(std::size_t count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    readNow();
    // The wait also ends the loop when the socket closes or fails. The floor of 1 ms covers a
    // deadline that passes between the check and the call.
    while (_answers.size() < count && !deadline.hasExpired() &&
           socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
        readNow();
    return _answers;
}

bool RawConnection::closedWithin(int timeoutMs) {
    return QTest::qWaitFor(
        [this] {
            // Read before looking at the state, so that an answer sent just before the close is
            // kept.
            readNow();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

void RawConnection::_parse() {
    for (;;) {
        const auto end = _buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const auto head = _buffer.left(end);
        const auto lower = head.toLower();
        const auto at = lower.indexOf("content-length:");
        // An answer without the header counts as having no body; 15 is the length of
        // "content-length:".
        const auto length = at < 0 ? 0 : lower.mid(at + 15).split('\r').first().trimmed().toInt();
        // A body still on its way leaves _buffer untouched for the next read: a 60-byte head with
        // length 10 needs 74 bytes.
        if (_buffer.size() < end + 4 + length)
            return;
        // In "HTTP/1.1 200 OK" the status is the three characters from index 9.
        _answers.push_back({head.mid(9, 3).toInt(), head, _buffer.mid(end + 4, length)});
        _buffer.remove(0, end + 4 + length);
    }
}

} // namespace velmora::test
