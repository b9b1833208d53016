#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// What a host hands over about push notifications.
struct PushState {
    QString platform;
    QString token; // empty when the host has none
    bool sandbox = false;
    QStringList packets; // sealed mesh messages in base64, as the relay delivers them
};

} // namespace velmora
