#pragma once

#include <cstdint>

namespace velmora::detail {

// SplitMix64: a tiny generator whose sequence depends on nothing but the seed, so a
// "random" recipe sounds the same on every device and every build (the distributions of
// the standard library differ between implementations).
class SplitMix64 {
public:
    explicit constexpr SplitMix64(std::uint64_t seed) : _state(seed) {}

    constexpr std::uint64_t next() {
        std::uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform integer in [0, n) for n > 0; rejects the top partial block to avoid bias.
    constexpr std::uint64_t below(std::uint64_t n) {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t x = next();
        while (x >= limit) {
            x = next();
        }
        return x % n;
    }

    // Uniform real in [0, 1) from the top 53 bits.
    constexpr double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t _state;
};

} // namespace velmora::detail
