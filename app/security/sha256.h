#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {

namespace detail {
// Compression of whole 64-byte blocks; `blocks` points at count * 64 bytes.
using Sha256Compress = void (*)(std::uint32_t state[8], const std::uint8_t* blocks,
                                std::size_t count);
void sha256CompressPortable(std::uint32_t state[8], const std::uint8_t* blocks, std::size_t count);
// The compressions, fastest first: SHA extensions, AVX2 and SSSE3 schedules, plain C++.
enum class Sha256Path { ShaNi, Avx2, Ssse3, Portable };
// The compression of one path, or nullptr when this CPU cannot run it (tests force each path).
Sha256Compress sha256CompressFor(Sha256Path path);
// The fastest compression this CPU supports (chosen once).
Sha256Compress sha256BestCompress();
} // namespace detail

// Incremental SHA-256 (FIPS 180-4); the one-shot helpers below use it.
class Sha256 {
public:
    Sha256();
    // With a chosen compression, so each implementation can be checked on its own.
    explicit Sha256(detail::Sha256Compress compress);
    void update(QByteArrayView data);
    // Returns the 32-byte digest; the object must not be updated afterwards.
    QByteArray finish();

private:
    detail::Sha256Compress _compress;
    std::array<std::uint32_t, 8> _state;
    std::array<std::uint8_t, 64> _block{};
    std::size_t _blockUsed = 0;
    std::uint64_t _totalBytes = 0;
};

QByteArray sha256(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView message);
// Lowercase hex, two digits per byte, no separators.
QString hexOf(QByteArrayView bytes);

} // namespace velmora
