#include "sha256.h"
#include "sha256_avx2.h"
#include "sha256_shani.h"
#include "sha256_ssse3.h"

#include <cpuid.h>

namespace velmora::detail {

namespace {

struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool sha = false;
    bool avx2 = false; // with BMI1, BMI2 and the OS saving the YMM registers
};

// XCR0: which register states the OS saves across context switches.
unsigned long long enabledRegisterStates() {
    unsigned int low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

// CPUID directly: Clang 14 does not know "sha" for __builtin_cpu_supports.
CpuFeatures detectCpuFeatures() {
    CpuFeatures cpu;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return cpu;
    cpu.ssse3 = (ecx & bit_SSSE3) != 0;
    cpu.sse41 = (ecx & bit_SSE4_1) != 0;
    // XGETBV exists only with OSXSAVE; bits 1 and 2 are the XMM and YMM states.
    const bool osSavesYmm =
        (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 && (enabledRegisterStates() & 0x6) == 0x6;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return cpu;
    cpu.sha = (ebx & bit_SHA) != 0;
    cpu.avx2 = osSavesYmm && (ebx & bit_AVX2) != 0 && (ebx & bit_BMI) != 0 && (ebx & bit_BMI2) != 0;
    return cpu;
}

} // namespace

Sha256Compress sha256CompressFor(Sha256Path path) {
    static const CpuFeatures cpu = detectCpuFeatures();
    switch (path) {
    case Sha256Path::ShaNi:
        return cpu.sha && cpu.sse41 && cpu.ssse3 ? &sha256CompressShaNi : nullptr;
    case Sha256Path::Avx2:
        return cpu.avx2 ? &sha256CompressAvx2 : nullptr;
    case Sha256Path::Ssse3:
        return cpu.ssse3 ? &sha256CompressSsse3 : nullptr;
    case Sha256Path::Portable:
        return &sha256CompressPortable;
    }
    return nullptr;
}

} // namespace velmora::detail
