#pragma once

#include <cstddef>
#include <string>

namespace velmora::relay {

// The status line and headers of one HTTP/1.1 answer with a JSON body of `bodyBytes`; `close`
// tells the client the connection ends after it.
std::string httpHead(int status, std::size_t bodyBytes, bool close);

} // namespace velmora::relay
