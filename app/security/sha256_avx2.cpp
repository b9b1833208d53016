#include "sha256_avx2.h"
#include "sha256_constants.h"
#include "sha256_rounds.h"

#include <immintrin.h>

#include <array>
#include <utility>

// Two blocks at a time: the message schedule of both runs in the two 128-bit lanes, interleaved
// with the scalar rounds of the first; the second block's rounds then read their W + K back.
namespace velmora::detail {

namespace {

// All vector steps below work within each 128-bit lane, one block per lane.
[[gnu::always_inline]] inline __m256i sigma0(__m256i x) {
    __m256i s = _mm256_xor_si256(_mm256_srli_epi32(x, 3), _mm256_srli_epi32(x, 7));
    s = _mm256_xor_si256(s, _mm256_slli_epi32(x, 25));
    s = _mm256_xor_si256(s, _mm256_srli_epi32(x, 18));
    return _mm256_xor_si256(s, _mm256_slli_epi32(x, 14));
}

// sigma1 of words 0 and 2 of `pairs`, whose words come doubled (x x y y): a 64-bit shift of a
// doubled word is a 32-bit rotation in its low half.
[[gnu::always_inline]] inline __m256i sigma1OfPairs(__m256i pairs) {
    __m256i s = _mm256_xor_si256(_mm256_srli_epi64(pairs, 17), _mm256_srli_epi64(pairs, 19));
    return _mm256_xor_si256(s, _mm256_srli_epi32(pairs, 10));
}

// W[t..t+3] from x0 = W[t-16..t-13], x1, x2 and x3 = W[t-4..t-1].
[[gnu::always_inline]] inline __m256i nextFour(__m256i x0, __m256i x1, __m256i x2, __m256i x3) {
    // Byte moves: words 0 and 2 to words 0 and 1, or to words 2 and 3; -1 clears a byte.
    const __m256i toLow =
        _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9,
                         10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i toHigh =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1,
                         -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11);
    const __m256i w15 = _mm256_alignr_epi8(x1, x0, 4);
    const __m256i w7 = _mm256_alignr_epi8(x3, x2, 4);
    __m256i w = _mm256_add_epi32(_mm256_add_epi32(x0, w7), sigma0(w15));
    // W[t] and W[t+1] need W[t-2] and W[t-1]; W[t+2] and W[t+3] need the two just made.
    const __m256i s1Low = sigma1OfPairs(_mm256_shuffle_epi32(x3, 0xfa));
    w = _mm256_add_epi32(w, _mm256_shuffle_epi8(s1Low, toLow));
    const __m256i s1High = sigma1OfPairs(_mm256_shuffle_epi32(w, 0x50));
    return _mm256_add_epi32(w, _mm256_shuffle_epi8(s1High, toHigh));
}

// The round constants with each group of four repeated, once per lane.
alignas(32) constexpr std::array<std::uint32_t, 128> kRoundPerLane = [] {
    std::array<std::uint32_t, 128> k{};
    for (int i = 0; i < 128; ++i)
        k[i] = kSha256Round[i / 8 * 4 + i % 4];
    return k;
}();

[[gnu::always_inline]] inline void storeWk(std::uint32_t* wk, __m256i w, int group) {
    const __m256i k =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(&kRoundPerLane[8 * group]));
    _mm256_store_si256(reinterpret_cast<__m256i*>(wk + 8 * group), _mm256_add_epi32(w, k));
    // The rounds read these words back from memory: a load costs no ALU slot, while extracting
    // each word from the vector would cost two. The empty asm keeps the compiler from the latter.
    asm("" : "+m"(*reinterpret_cast<__m256i*>(wk + 8 * group)));
}

// Words 4j .. 4j+3 of both blocks, big-endian, one block per lane.
[[gnu::always_inline]] inline __m256i loadWords(const std::uint8_t* first,
                                                const std::uint8_t* second, int j) {
    const __m256i byteSwap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                              3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * j));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), byteSwap);
}

// The message words in four variables: an array would stay in memory across the loops.
struct Schedule {
    __m256i x0, x1, x2, x3; // the sixteen words before the next group, oldest at x<next % 4>

    template <int k> [[gnu::always_inline]] __m256i& x() {
        if constexpr (k % 4 == 0)
            return x0;
        else if constexpr (k % 4 == 1)
            return x1;
        else if constexpr (k % 4 == 2)
            return x2;
        else
            return x3;
    }

    // Makes group g, where g % 4 == i.
    template <int i> [[gnu::always_inline]] void make(std::uint32_t* wk, int g) {
        x<i>() = nextFour(x<i>(), x<i + 1>(), x<i + 2>(), x<i + 3>());
        storeWk(wk, x<i>(), g);
    }
};

using Working = Sha256Working<true>;

// wk holds W + K per group of four rounds: the first block's four words, then the second's. The
// rounds run in loops of sixteen, as a full unroll of 64 overflows the CPU's decoded-instruction
// cache.

// Sixteen rounds of the first block from groups base .. base + 3, while the schedule makes
// groups base + 4 .. base + 7 of both blocks.
template <int... i>
[[gnu::always_inline]] inline void sixteenScheduling(Working& s, Schedule& schedule,
                                                     std::uint32_t* wk, int base,
                                                     std::integer_sequence<int, i...>) {
    ((schedule.make<i>(wk, base + 4 + i), s.fourRounds<i>(wk + 8 * (base + i))), ...);
}

// Sixteen rounds of one block from groups base .. base + 3; lane 0 or 1.
template <int... i>
[[gnu::always_inline]] inline void sixteen(Working& s, const std::uint32_t* wk, int base, int lane,
                                           std::integer_sequence<int, i...>) {
    (s.fourRounds<i>(wk + 8 * (base + i) + 4 * lane), ...);
}

} // namespace

void sha256CompressAvx2(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    constexpr auto four = std::make_integer_sequence<int, 4>{};
    alignas(32) std::uint32_t wk[128];
    Working s(state);
    while (count > 0) {
        // With one block left, its lane is doubled rather than reading past the end.
        const std::uint8_t* second = count > 1 ? blocks + 64 : blocks;
        Schedule schedule{loadWords(blocks, second, 0), loadWords(blocks, second, 1),
                          loadWords(blocks, second, 2), loadWords(blocks, second, 3)};
        storeWk(wk, schedule.x0, 0);
        storeWk(wk, schedule.x1, 1);
        storeWk(wk, schedule.x2, 2);
        storeWk(wk, schedule.x3, 3);
        for (int base = 0; base < 12; base += 4)
            sixteenScheduling(s, schedule, wk, base, four);
        sixteen(s, wk, 12, 0, four);
        s.addInto(state);
        if (count == 1)
            break;
        for (int base = 0; base < 16; base += 4)
            sixteen(s, wk, base, 1, four);
        s.addInto(state);
        blocks += 128;
        count -= 2;
    }
}

} // namespace velmora::detail
