#pragma once

#include "health/health_check.h"
#include "health/self_test_record.h"

#include <nlohmann/json.hpp>

namespace velmora {

// Every check as {"id","state","text"}, in their order; texts in English.
nlohmann::ordered_json healthJson(const QList<HealthCheck>& checks);

// {"at","sound","screen","restored"}, or null before the first test.
nlohmann::ordered_json selfTestStatus(const std::optional<SelfTestRecord>& record);

} // namespace velmora
