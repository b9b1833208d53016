/*
 * Converts by trying one type after another: each get returns a pointer that is null when the
 * value holds something else. Lists and maps convert their elements by calling toJson() again.
 */
#include "encodable_json.h"

namespace velmora {

nlohmann::ordered_json toJson(const EncodableValue& value) {
    using nlohmann::ordered_json;
    if (const auto* b = value.get<bool>())
        return *b;
    if (const auto* i = value.get<std::int64_t>())
        return *i;
    if (const auto* d = value.get<double>())
        return *d;
    if (const auto* s = value.get<std::string>())
        return *s;
    if (const auto* list = value.get<EncodableList>()) {
        ordered_json array = ordered_json::array();
        for (const auto& element : *list)
            array.push_back(toJson(element));
        return array;
    }
    if (const auto* map = value.get<EncodableMap>()) {
        ordered_json object = ordered_json::object();
        for (const auto& [key, element] : *map)
            object[key] = toJson(element);
        return object;
    }
    // A value that is none of the types above becomes JSON null.
    return nullptr;
}

} // namespace velmora
