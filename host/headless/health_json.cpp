/*
 * Builds the JSON for the health checks and the last self-test, with keys in the order written
 * here.
 */
#include "health_json.h"

#include "health/health_texts.h"

namespace velmora {

nlohmann::ordered_json healthJson(const QList<HealthCheck>& checks) {
    // Made an array explicitly: with no checks the result is [], where a default value would be
    // null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const HealthCheck& check : checks)
        list.push_back({{"id", healthIdName(check.id)},
                        {"state", healthStateName(check.state)},
                        {"text", healthText(check, false).toStdString()}});
    return list;
}

nlohmann::ordered_json selfTestStatus(const std::optional<SelfTestRecord>& record) {
    if (!record)
        return nullptr;
    // Converted to UTC first, so 10:30 at two hours ahead is written as 08:30 with a trailing Z.
    return {{"at", record->at.toUTC().toString(Qt::ISODate).toStdString()},
            {"sound", record->sound},
            {"screen", record->screen},
            {"restored", record->restored}};
}

} // namespace velmora
