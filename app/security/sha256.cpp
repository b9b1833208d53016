/*
 * Hashes data that arrives in pieces with SHA-256. A compression function is chosen at
 * construction; update feeds it whole 64-byte blocks and keeps the remainder in _block, and finish
 * pads that remainder and writes the state out as bytes. _state carries the result from block to
 * block, so pieces must be given in message order and finish called once, at the end.
 */
#include "sha256.h"
#include "sha256_constants.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Bytes are widened to unsigned before shifting, as a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
std::uint32_t loadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

} // namespace

void detail::sha256CompressPortable(std::uint32_t state[8], const std::uint8_t* blocks,
                                    std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian(blocks + 4 * t);
        // Each further word depends on words 2, 7, 15 and 16 places back, so they are made in
        // ascending order.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + ch + detail::kSha256Round[t] + w[t];
            const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + maj;
            // The variables move down one place from h to a, so that each reads its neighbour
            // before that is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the incoming state, rather than replacing it, chains this block to those
        // before it.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

detail::Sha256Compress detail::sha256BestCompress() {
    static const Sha256Compress best = [] {
        // The first path that this CPU can run wins, so the order of the list is the preference.
        for (const Sha256Path path : {Sha256Path::ShaNi, Sha256Path::Avx2, Sha256Path::Ssse3}) {
            if (const Sha256Compress compress = sha256CompressFor(path))
                return compress;
        }
        return &sha256CompressPortable;
    }();
    return best;
}

Sha256::Sha256() : Sha256(detail::sha256BestCompress()) {}

Sha256::Sha256(detail::Sha256Compress compress) : _compress(compress), _state(kInitialState) {}

void Sha256::update(QByteArrayView data) {
    auto p = reinterpret_cast<const std::uint8_t*>(data.data());
    auto left = static_cast<std::size_t>(data.size());
    // An empty view may hold a null pointer, which must not reach memcpy.
    if (left == 0)
        return;
    _totalBytes += left;
    // Bytes held from earlier calls go first. With 50 held and 100 arriving, 14 complete the
    // block, 64 are compressed directly and 22 are kept.
    if (_blockUsed > 0) {
        const std::size_t take = std::min(left, _block.size() - _blockUsed);
        std::memcpy(_block.data() + _blockUsed, p, take);
        _blockUsed += take;
        p += take;
        left -= take;
        // Still short of a block, so all input was taken. On every return fewer than 64 bytes are
        // held.
        if (_blockUsed < _block.size())
            return;
        _compress(_state.data(), _block.data(), 1);
        _blockUsed = 0;
    }
    // Whole blocks straight from the caller's buffer: no copy on the bulk path.
    if (const std::size_t whole = left / 64; whole > 0) {
        _compress(_state.data(), p, whole);
        p += whole * 64;
        left -= whole * 64;
    }
    if (left > 0) {
        std::memcpy(_block.data(), p, left);
        _blockUsed = left;
    }
}

QByteArray Sha256::finish() {
    const std::uint64_t bitLength = _totalBytes * 8;
    // There is room for this marker byte, as update never leaves a full block behind.
    _block[_blockUsed++] = 0x80;
    // The length needs the last 8 bytes of a block. After 55 held bytes the marker makes 56 and it
    // still fits; after 56 it makes 57, and an additional block is needed.
    if (_blockUsed > 56) {
        std::fill(_block.begin() + _blockUsed, _block.end(), 0);
        _compress(_state.data(), _block.data(), 1);
        _blockUsed = 0;
    }
    // _block may still hold bytes of earlier data, so the gap before the length is zeroed
    // explicitly.
    std::fill(_block.begin() + _blockUsed, _block.begin() + 56, 0);
    // The length is in bits, highest byte first: for a 3-byte message it is 24, so the last byte
    // is 0x18 and the other seven are zero.
    for (int i = 0; i < 8; ++i)
        _block[56 + i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    _compress(_state.data(), _block.data(), 1);
    _blockUsed = 0;

    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        // Highest byte first on any host: a state word of 0x01020304 is written as 01 02 03 04.
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<char>(_state[i] >> (24 - 8 * j));
    }
    return digest;
}

QByteArray sha256(QByteArrayView data) {
    Sha256 hash;
    hash.update(data);
    return hash.finish();
}

} // namespace velmora
