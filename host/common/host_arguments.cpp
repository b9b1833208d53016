/*
 * Each reader looks its key up, asks for one exact type and falls back to a default when either
 * step gives null, so a call with bad arguments still runs.
 */
#include "host_arguments.h"

namespace velmora {

// A value out of range is not moved to the nearest limit: 0.2 gives 1.0, not 0.3.
float volumeArgument(const EncodableValue& arguments) {
    const EncodableValue* value = arguments.find("volume");
    const double* real = value ? value->get<double>() : nullptr;
    // Written so that NaN fails both comparisons.
    if (real && *real >= 0.3 && *real <= 1.0)
        return static_cast<float>(*real);
    return 1.0f;
}

std::string soundPathArgument(const EncodableValue& arguments) {
    const EncodableValue* value = arguments.find("soundPath");
    const std::string* path = value ? value->get<std::string>() : nullptr;
    return path ? *path : std::string();
}

bool enabledArgument(const EncodableValue& arguments) {
    const EncodableValue* value = arguments.find("enabled");
    const bool* enabled = value ? value->get<bool>() : nullptr;
    return enabled && *enabled;
}

} // namespace velmora
