#include "mesh/qt_datagram_socket.h"

namespace velmora {

std::unique_ptr<QtDatagramSocket> QtDatagramSocket::bind(quint16 port) {
    std::unique_ptr<QtDatagramSocket> socket(new QtDatagramSocket);
    // Address sharing without port reuse; Qt enables broadcast on every UDP socket.
    if (!socket->_socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress))
        return nullptr;
    QtDatagramSocket* self = socket.get();
    connect(&self->_socket, &QUdpSocket::readyRead, self, &DatagramSocket::readable);
    connect(&self->_socket, &QUdpSocket::errorOccurred, self, [self] {
        if (!self->_sending)
            Q_EMIT self->failed();
    });
    return socket;
}

void QtDatagramSocket::sendTo(const QByteArray& datagram, const QHostAddress& to, quint16 port) {
    _sending = true;
    _socket.writeDatagram(datagram, to, port);
    _sending = false;
}

void QtDatagramSocket::receiveWaiting(const Take& take) {
    // Room for the largest datagram there is, so each one takes a single read.
    _buffer.resize(65'536);
    while (_socket.hasPendingDatagrams()) {
        QHostAddress sender;
        const qint64 read = _socket.readDatagram(_buffer.data(), _buffer.size(), &sender);
        if (read < 0 || !take(QByteArrayView(_buffer.constData(), read), sender))
            return;
    }
}

} // namespace velmora
