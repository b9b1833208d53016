#include "sha256.h"

namespace velmora::detail {

// Only the portable compression on this architecture.
Sha256Compress sha256CompressFor(Sha256Path path) {
    return path == Sha256Path::Portable ? &sha256CompressPortable : nullptr;
}

} // namespace velmora::detail
