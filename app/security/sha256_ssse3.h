#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::detail {
// Needs SSSE3; call only after checking for it.
void sha256CompressSsse3(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
} // namespace velmora::detail
