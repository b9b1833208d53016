#include "sha256.h"

namespace velmora::detail {

// No hardware SHA-256 path on this architecture.
Sha256Compress sha256AcceleratedCompress() {
    return nullptr;
}

Sha256Compress sha256BestCompress() {
    return &sha256CompressPortable;
}

} // namespace velmora::detail
