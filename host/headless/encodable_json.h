#pragma once

#include "engine/encodable_value.h"

#include <nlohmann/json.hpp>

namespace velmora {

// The same value as JSON: maps keep their order, integers stay integers.
nlohmann::ordered_json toJson(const EncodableValue& value);

} // namespace velmora
