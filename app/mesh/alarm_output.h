#pragma once

#include "mesh/active_alarm.h"

#include <QCoro/QCoroTask>

namespace velmora {

// Where the mesh sends the alarm it wants heard on this device.
class AlarmOutput {
public:
    virtual ~AlarmOutput() = default;
    // Replaces whatever sounds with this alarm; finishes once the host has been asked.
    virtual QCoro::Task<> start(ActiveAlarm alarm) = 0;
    // Stops the sound and gives the speaker back; the alarm screen stays until stop().
    virtual void silence() = 0;
    virtual void stop() = 0;
};

} // namespace velmora
