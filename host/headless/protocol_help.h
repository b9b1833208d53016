#pragma once

#include <QString>

namespace velmora {

// What `sondrel --help` prints: the options and the whole console protocol.
QString protocolHelp();

} // namespace velmora
