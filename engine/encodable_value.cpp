/*
 * Looks up a map key by linear scan, so among duplicate keys the first entry wins.
 */
#include "engine/encodable_value.h"

namespace velmora {

const EncodableValue* EncodableValue::find(std::string_view key) const {
    const auto* map = get<EncodableMap>();
    if (!map)
        return nullptr;
    for (const auto& [k, v] : *map)
        if (k == key)
            return &v;
    return nullptr;
}

} // namespace velmora
