// Feeds arbitrary bytes to FacilityKey::open; whatever opens must seal and open again.
#include "security/facility_key.h"

#include <QByteArrayView>
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The seeds in fuzz/corpus/fuzz_envelope_open/ are sealed with this code.
const velmora::FacilityKey& fuzzKey() {
    static const velmora::FacilityKey key =
        *velmora::FacilityKey::fromCode(QStringLiteral("7K3M-9QXT-2VWR-8HNP-4CZD"));
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::FacilityKey& key = fuzzKey();
    const auto opened =
        key.open(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (opened) {
        const auto again = key.open(key.seal(opened->payload, opened->sealedAt));
        if (!again || again->payload != opened->payload || again->sealedAt != opened->sealedAt)
            std::abort();
    }
    return 0;
}
