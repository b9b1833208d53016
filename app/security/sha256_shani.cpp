/*
 * Runs the SHA-256 compression over whole 64-byte blocks with the CPU's SHA instructions. The
 * eight state words are repacked into two vectors once, stay in that form across all blocks, and
 * return to plain order at the end. Within a block, allRounds unrolls sixteen calls of fourRounds,
 * which share m as a ring that is both consumed and extended.
 */
#include "sha256_shani.h"
#include "sha256_constants.h"

#include <immintrin.h>

#include <utility>

namespace velmora::detail {

namespace {

// Four rounds (4i .. 4i+3). The message schedule lives in m[0..3], each holding four words;
// sha256msg1/msg2 extend it four words at a time, interleaved with the rounds that need it.
template <int i>
inline __attribute__((always_inline)) void fourRounds(__m128i& abef, __m128i& cdgh, __m128i m[4]) {
    __m128i msg = _mm_add_epi32(
        m[i % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256Round + 4 * i)));
    // After two rounds the old ABEF is the new CDGH, so one vector is computed: cdgh now holds the
    // new ABEF, and the second call below swaps the roles back.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    if constexpr (i >= 3 && i <= 14) {
        // Adds W[t-7]: at i = 3 these are words 9 to 12, for W[16..19]. This must read m[(i + 3) %
        // 4] before the msg1 step below overwrites it.
        const __m128i carry = _mm_alignr_epi8(m[i % 4], m[(i + 3) % 4], 4);
        m[(i + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(m[(i + 1) % 4], carry), m[i % 4]);
    }
    msg = _mm_shuffle_epi32(msg, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
    // Groups 1 to 12 start what groups 3 to 14 finish: m[0], begun at i = 1, becomes W[16..19] at
    // i = 3.
    if constexpr (i >= 1 && i <= 12)
        m[(i + 3) % 4] = _mm_sha256msg1_epu32(m[(i + 3) % 4], m[i % 4]);
}

template <int... i>
inline __attribute__((always_inline)) void allRounds(__m128i& abef, __m128i& cdgh, __m128i m[4],
                                                     std::integer_sequence<int, i...>) {
    (fourRounds<i>(abef, cdgh, m), ...);
}

} // namespace

void sha256CompressShaNi(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

    // The round instructions want the state as ABEF and CDGH.
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i m[4];
        for (int j = 0; j < 4; ++j) {
            m[j] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * j)), byteSwap);
        }
        allRounds(abef, cdgh, m, std::make_integer_sequence<int, 16>{});
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    dcba = _mm_blend_epi16(feba, dchg, 0xf0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

} // namespace velmora::detail
