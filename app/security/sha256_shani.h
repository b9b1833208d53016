#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::detail {
// Needs the CPU's SHA extensions and SSE4.1; call only after checking for them.
void sha256CompressShaNi(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
} // namespace velmora::detail
