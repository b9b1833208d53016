#pragma once

#include <QString>

namespace velmora::bench {

// Every device of some facilities keeps one watch held on the relay, polling again after each
// answer, from `addresses` loopback addresses from 127.0.0.<firstOctet>. On Boost.Asio, so that
// tens of thousands of connections cost the client little. Prints "ready <n>" once every watch
// has had its first answer (or after two minutes), then a count for each line of standard
// input, and ends at its end.
int runWatchFleet(quint16 port, int firstFacility, int facilities, int devices, int firstOctet,
                  int addresses);

} // namespace velmora::bench
