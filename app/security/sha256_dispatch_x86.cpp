#include "sha256.h"
#include "sha256_shani.h"

#include <cpuid.h>

namespace velmora::detail {

namespace {

// Clang 14 does not know "sha" for __builtin_cpu_supports; ask CPUID leaf 7 directly.
bool cpuHasSha() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & bit_SHA) != 0;
}

} // namespace

Sha256Compress sha256AcceleratedCompress() {
    __builtin_cpu_init();
    if (cpuHasSha() && __builtin_cpu_supports("sse4.1"))
        return &sha256CompressShaNi;
    return nullptr;
}

Sha256Compress sha256BestCompress() {
    static const Sha256Compress best = [] {
        const Sha256Compress accelerated = sha256AcceleratedCompress();
        return accelerated ? accelerated : &sha256CompressPortable;
    }();
    return best;
}

} // namespace velmora::detail
