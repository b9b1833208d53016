#pragma once

#include "health/health_check.h"

#include <nlohmann/json.hpp>

namespace velmora {

// Every check as {"id","state","text"}, in their order; texts in English.
nlohmann::ordered_json healthJson(const QList<HealthCheck>& checks);

} // namespace velmora
