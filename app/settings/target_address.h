#pragma once

#include <QString>

namespace velmora {

// Whether an extra target can be sent to: an IPv4 address in dotted decimal (four numbers from
// 0 to 255) or a host name (labels of letters, digits and inner hyphens, at most 63 characters
// each and 253 in all, the last one not all digits, so "10.0.0.256" is refused).
bool isTargetAddress(const QString& target);

} // namespace velmora
