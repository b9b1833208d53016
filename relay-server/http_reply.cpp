/*
 * Builds an HTTP/1.1 answer with a JSON body in one buffer and queues it on the socket.
 */
#include "http_reply.h"

#include <QTcpSocket>

namespace velmora::relay {
namespace {

const char* reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        // 500 comes here too, as does a status without a case of its own.
        return "Internal Server Error";
    }
}

} // namespace

void writeJsonReply(QTcpSocket& socket, int status, const QByteArray& json, bool close) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) +
                      "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(json.size()) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    socket.write(head + "\r\n" + json);
    // disconnectFromHost() waits until the queued bytes are sent, so the reply still goes out
    // before the connection ends.
    if (close)
        socket.disconnectFromHost();
}

} // namespace velmora::relay
