#pragma once

#include <cstdint>

// Scalar SHA-256 rounds for the compressions that compute the message schedule with vectors.
// Internal linkage on purpose: each including file is compiled for a different CPU, and one
// shared inline copy would let the linker hand one file's instructions to the other.
namespace velmora::detail {
namespace {

[[gnu::always_inline]] inline std::uint32_t rotr32(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Rotations of x by r1, r2 and r3 (r1 < r2 < r3) xored together. BMI2's rorx copies as it
// rotates, so the three run side by side; a plain rotate overwrites its operand, and nesting
// them then needs one copy instead of three.
template <bool kCopyingRotate>
[[gnu::always_inline]] inline std::uint32_t threeRotations(std::uint32_t x, int r1, int r2,
                                                           int r3) {
    if constexpr (kCopyingRotate)
        return rotr32(x, r1) ^ rotr32(x, r2) ^ rotr32(x, r3);
    else
        return rotr32(rotr32(rotr32(x, r3 - r2) ^ x, r2 - r1) ^ x, r1);
}

// The working variables a..h; round r sees a as v[-r mod 8], so no value is ever moved.
template <bool kCopyingRotate> struct Sha256Working {
    std::uint32_t v[8];
    // b ^ c of the next round: it is this round's a ^ b, which makes Maj two operations.
    std::uint32_t bXorC;
    // Sigma0 of the last round's a, added to the new a at the start of the next round: off the
    // path from e to the next e, which bounds the speed.
    std::uint32_t pendingSigma0 = 0;

    explicit Sha256Working(const std::uint32_t state[8]) {
        for (int i = 0; i < 8; ++i)
            v[i] = state[i];
        bXorC = v[1] ^ v[2];
    }

    // Adds the working variables into the state after a block's last round, ready for the next.
    [[gnu::always_inline]] void addInto(std::uint32_t state[8]) {
        v[0] += pendingSigma0;
        pendingSigma0 = 0;
        for (int i = 0; i < 8; ++i)
            v[i] = state[i] += v[i];
        bXorC = v[1] ^ v[2];
    }

    // Where round r keeps variable k (0 for a .. 7 for h).
    static constexpr int at(int r, int k) { return (k - r % 8 + 8) % 8; }

    // Round r with wk = W[r] + K[r]; c is not read, as bXorC stands in for it. The statements
    // are in the order the CPU should start them.
    template <int r> [[gnu::always_inline]] void round(std::uint32_t wk) {
        std::uint32_t& a = v[at(r, 0)];
        const std::uint32_t b = v[at(r, 1)];
        std::uint32_t& d = v[at(r, 3)];
        const std::uint32_t e = v[at(r, 4)], f = v[at(r, 5)], g = v[at(r, 6)];
        std::uint32_t& h = v[at(r, 7)];
        a += pendingSigma0;
        h += wk;
        // Ch as g ^ (e & (f ^ g)): f ^ g is ready a round before e, so e is two steps from Ch
        // and ANDN is not needed; measured about 4% faster than (e & f) + (~e & g) here.
        h += g ^ (e & (f ^ g));
        h += threeRotations<kCopyingRotate>(e, 6, 11, 25);
        d += h;
        const std::uint32_t aXorB = a ^ b;
        h += b ^ (aXorB & bXorC);
        bXorC = aXorB;
        pendingSigma0 = threeRotations<kCopyingRotate>(a, 2, 13, 22);
    }

    // Four rounds 4i .. 4i+3 from wk[0..3].
    template <int i> [[gnu::always_inline]] void fourRounds(const std::uint32_t* wk) {
        round<4 * i>(wk[0]);
        round<4 * i + 1>(wk[1]);
        round<4 * i + 2>(wk[2]);
        round<4 * i + 3>(wk[3]);
    }
};

} // namespace
} // namespace velmora::detail
