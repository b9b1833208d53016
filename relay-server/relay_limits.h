#pragma once

#include <QtGlobal>

#include <chrono>

namespace velmora::relay {

// What one relay process accepts before it answers with an error instead.
struct RelayLimits {
    qsizetype maxRequestBytes = 64 * 1024;
    int maxFacilities = 10000;
    int maxDevicesPerFacility = 500;
    int maxAlarmsPerFacility = 200; // active ones, and recent clears, each
    int maxHeldWatches = 20000;
    std::chrono::milliseconds watchHold{25000};
};

} // namespace velmora::relay
