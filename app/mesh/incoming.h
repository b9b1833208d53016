#pragma once

#include "mesh/msg.h"

#include <QDateTime>
#include <QString>

namespace velmora {

// One received message with where it came from and when its sender sealed it.
struct Incoming {
    Msg msg;
    QString from; // the sender's IP address, or "relay"
    bool viaRelay = false;
    QDateTime sealedAt;
};

} // namespace velmora
