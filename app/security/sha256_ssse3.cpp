#include "sha256_ssse3.h"
#include "sha256_constants.h"
#include "sha256_rounds.h"

#include <tmmintrin.h>

#include <utility>

// One block at a time: the message schedule runs four words per 128-bit vector, interleaved with
// the scalar rounds that consume it.
namespace velmora::detail {

namespace {

[[gnu::always_inline]] inline __m128i sigma0(__m128i x) {
    __m128i s = _mm_xor_si128(_mm_srli_epi32(x, 3), _mm_srli_epi32(x, 7));
    s = _mm_xor_si128(s, _mm_slli_epi32(x, 25));
    s = _mm_xor_si128(s, _mm_srli_epi32(x, 18));
    return _mm_xor_si128(s, _mm_slli_epi32(x, 14));
}

// sigma1 of words 0 and 2 of `pairs`, whose words come doubled (x x y y): a 64-bit shift of a
// doubled word is a 32-bit rotation in its low half.
[[gnu::always_inline]] inline __m128i sigma1OfPairs(__m128i pairs) {
    __m128i s = _mm_xor_si128(_mm_srli_epi64(pairs, 17), _mm_srli_epi64(pairs, 19));
    return _mm_xor_si128(s, _mm_srli_epi32(pairs, 10));
}

// W[t..t+3] from x0 = W[t-16..t-13], x1, x2 and x3 = W[t-4..t-1].
[[gnu::always_inline]] inline __m128i nextFour(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
    // Byte moves: words 0 and 2 to words 0 and 1, or to words 2 and 3; -1 clears a byte.
    const __m128i toLow = _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i toHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11);
    const __m128i w15 = _mm_alignr_epi8(x1, x0, 4);
    const __m128i w7 = _mm_alignr_epi8(x3, x2, 4);
    __m128i w = _mm_add_epi32(_mm_add_epi32(x0, w7), sigma0(w15));
    // W[t] and W[t+1] need W[t-2] and W[t-1]; W[t+2] and W[t+3] need the two just made.
    const __m128i s1Low = sigma1OfPairs(_mm_shuffle_epi32(x3, 0xfa));
    w = _mm_add_epi32(w, _mm_shuffle_epi8(s1Low, toLow));
    const __m128i s1High = sigma1OfPairs(_mm_shuffle_epi32(w, 0x50));
    return _mm_add_epi32(w, _mm_shuffle_epi8(s1High, toHigh));
}

[[gnu::always_inline]] inline void storeWk(std::uint32_t* wk, __m128i w, int group) {
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256Round + 4 * group));
    _mm_store_si128(reinterpret_cast<__m128i*>(wk + 4 * group), _mm_add_epi32(w, k));
    // The rounds read these words back from memory: a load costs no ALU slot, while extracting
    // each word from the vector would cost two. The empty asm keeps the compiler from the latter.
    asm("" : "+m"(*reinterpret_cast<__m128i*>(wk + 4 * group)));
}

// The message words in four variables: an array would stay in memory across the loops.
struct Schedule {
    __m128i x0, x1, x2, x3; // the sixteen words before the next group, oldest at x<next % 4>

    template <int k> [[gnu::always_inline]] __m128i& x() {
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

using Working = Sha256Working<false>;

// Sixteen rounds from groups base .. base + 3 of wk (W + K), while the schedule makes groups
// base + 4 .. base + 7; in loops of sixteen, as a full unroll of 64 overflows the CPU's
// decoded-instruction cache.
template <int... i>
[[gnu::always_inline]] inline void sixteenScheduling(Working& s, Schedule& schedule,
                                                     std::uint32_t* wk, int base,
                                                     std::integer_sequence<int, i...>) {
    ((schedule.make<i>(wk, base + 4 + i), s.fourRounds<i>(wk + 4 * (base + i))), ...);
}

template <int... i>
[[gnu::always_inline]] inline void sixteen(Working& s, const std::uint32_t* wk, int base,
                                           std::integer_sequence<int, i...>) {
    (s.fourRounds<i>(wk + 4 * (base + i)), ...);
}

// Words 4j .. 4j+3 of the block, big-endian.
[[gnu::always_inline]] inline __m128i loadWords(const std::uint8_t* block, int j) {
    const __m128i byteSwap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * j)),
                            byteSwap);
}

} // namespace

void sha256CompressSsse3(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    constexpr auto four = std::make_integer_sequence<int, 4>{};
    alignas(16) std::uint32_t wk[64];
    Working s(state);
    for (; count > 0; --count, blocks += 64) {
        Schedule schedule{loadWords(blocks, 0), loadWords(blocks, 1), loadWords(blocks, 2),
                          loadWords(blocks, 3)};
        storeWk(wk, schedule.x0, 0);
        storeWk(wk, schedule.x1, 1);
        storeWk(wk, schedule.x2, 2);
        storeWk(wk, schedule.x3, 3);
        for (int base = 0; base < 12; base += 4)
            sixteenScheduling(s, schedule, wk, base, four);
        sixteen(s, wk, 12, four);
        s.addInto(state);
    }
}

} // namespace velmora::detail
