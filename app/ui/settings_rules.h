#pragma once

#include "settings/target_address.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The extra targets field as a list: split at every run of commas and white space, empty pieces
// dropped. Any word is taken as an address or a host name.
QStringList typedTargets(const QString& text);

// The typed targets that are no target address (isTargetAddress), in their order.
QStringList badTargets(const QStringList& targets);

// The port field as a port: a decimal integer from 1 to 65535 once trimmed, else nothing. A port
// outside that range would leave the device deaf, so it is never saved.
std::optional<int> typedPort(const QString& text);

} // namespace velmora
