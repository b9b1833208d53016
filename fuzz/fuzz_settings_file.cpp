#include "settings/settings_file.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

// Whatever settings.json holds, loading gives fields that save and load back the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SettingsFields fields = parseSettingsFile(bytes, QStringLiteral("en_US"));
    if (fields.volume < kMinVolume || fields.volume > kMaxVolume)
        std::abort();
    if (!fields.deviceId)
        fields.deviceId = QStringLiteral("0011223344556677");
    const QByteArray saved = serializeSettingsFile(fields);
    const SettingsFields again = parseSettingsFile(saved, QStringLiteral("en_US"));
    if (serializeSettingsFile(again) != saved)
        std::abort();
    return 0;
}
