#pragma once

#include <optional>
#include <string>

namespace velmora {

// The name of a process (not this one) with a UDP socket bound to `port` in this network
// namespace, read from /proc; nothing when no socket holds it or its owner cannot be seen
// (another user's process, without root).
std::optional<std::string> udpPortHolder(int port);

} // namespace velmora
