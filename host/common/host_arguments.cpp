/*
 * Each reader looks up its key and asks the found value for one exact type; a null pointer at
 * either step leads to the same fallback, so callers never see an error.
 */
#include "host_arguments.h"

namespace velmora {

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

// The range is checked on the 64-bit value before it is narrowed: 4294967297 is refused here,
// where a cast to int first could turn it into port 1.
int portArgument(const EncodableValue& arguments) {
    const EncodableValue* value = arguments.find("port");
    const auto* port = value ? value->get<std::int64_t>() : nullptr;
    return port && *port >= 1 && *port <= 65535 ? static_cast<int>(*port) : 0;
}

} // namespace velmora
