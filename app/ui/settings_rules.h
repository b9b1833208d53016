#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The extra targets field as a list: split at every run of commas and white space, empty pieces
// dropped. Any word is taken as an address or a host name.
QStringList typedTargets(const QString& text);

// Whether an extra target can be sent to: an IPv4 address in dotted decimal (four numbers from 0
// to 255) or a host name (labels of letters, digits and inner hyphens, at most 63 characters
// each and 253 in all, the last one not all digits, so "10.0.0.256" is refused).
bool isTargetAddress(const QString& target);
// The typed targets that are not, in their order.
QStringList badTargets(const QStringList& targets);

// The port field as a port: a decimal integer from 1 to 65535 once trimmed, else nothing. A port
// outside that range would leave the device deaf, so it is never saved.
std::optional<int> typedPort(const QString& text);

} // namespace velmora
