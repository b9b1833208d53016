#pragma once

#include <QByteArray>

class QTcpSocket;

namespace velmora::relay {

// Writes one HTTP/1.1 answer with a JSON body; `close` ends the connection after it.
void writeJsonReply(QTcpSocket& socket, int status, const QByteArray& json, bool close);

} // namespace velmora::relay
