#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::detail {
// Needs AVX2, BMI1 and BMI2 with the OS saving the YMM registers; call only after checking.
void sha256CompressAvx2(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
} // namespace velmora::detail
