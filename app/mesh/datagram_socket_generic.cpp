/*
 * Makes the Qt-based socket the one that bindDatagramSocket hands out.
 */
#include "mesh/qt_datagram_socket.h"

namespace velmora {

std::unique_ptr<DatagramSocket> bindDatagramSocket(quint16 port) {
    return QtDatagramSocket::bind(port);
}

} // namespace velmora
