#pragma once

#include <QtGlobal>

#include <chrono>

namespace velmora::relay {

// What one relay process accepts before it answers with an error instead.
struct RelayLimits {
    qsizetype maxRequestBytes = 64 * 1024;
    int maxFacilities = 10000;
    int maxDevicesPerFacility = 500;
    int maxAlarmsPerFacility = 200; // active ones, and recent clears of alarms never seen, each
    int maxHeldWatches = 20000;
    std::chrono::milliseconds watchHold{25000};
    // Packets of one facility's alarms, acknowledgements and clears (devices are bounded by
    // their number); the clear of an active alarm is taken beyond it.
    qint64 maxFacilityBytes = 8 * 1024 * 1024;
    // New facilities one client address (an IPv6 /64) may create: a burst, then one per
    // `newFacilityEvery`.
    int newFacilityBurst = 20;
    std::chrono::milliseconds newFacilityEvery{std::chrono::minutes(3)};
    // A facility none of whose devices was heard for this long is forgotten.
    std::chrono::milliseconds facilityUnusedFor{std::chrono::hours(24 * 30)};
};

} // namespace velmora::relay
