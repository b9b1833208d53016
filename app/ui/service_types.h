/*
 * Registers the services and the Strings value with QML through stand-alone carrier structs, where
 * QML_FOREIGN names the real type. Services can then be used in QML as property types but not
 * created there.
 */
#pragma once

#include "health/health_monitor.h"
#include "health/self_test.h"
#include "history/alarm_history.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "settings/strings.h"
#include "sounds/sound_preview.h"

#include <QtQml/qqml.h>

namespace velmora {

// The long-lived services as screens see them: handed down as properties, never made in QML.

struct SettingsForeign {
    // The registration macros need a meta-object, which Q_GADGET provides without making the
    // struct a QObject.
    Q_GADGET
    QML_FOREIGN(velmora::Settings)
    QML_NAMED_ELEMENT(Settings)
    QML_UNCREATABLE("Made by the start-up")
};

struct MeshServiceForeign {
    Q_GADGET
    QML_FOREIGN(velmora::MeshService)
    QML_NAMED_ELEMENT(MeshService)
    QML_UNCREATABLE("Made by the start-up")
};

struct SoundPreviewForeign {
    Q_GADGET
    QML_FOREIGN(velmora::SoundPreview)
    QML_NAMED_ELEMENT(SoundPreview)
    QML_UNCREATABLE("Made by the start-up")
};

struct HealthMonitorForeign {
    Q_GADGET
    QML_FOREIGN(velmora::HealthMonitor)
    QML_NAMED_ELEMENT(HealthMonitor)
    QML_UNCREATABLE("Made by the start-up")
};

struct SelfTestForeign {
    Q_GADGET
    QML_FOREIGN(velmora::SelfTest)
    QML_NAMED_ELEMENT(SelfTest)
    QML_UNCREATABLE("Made by the start-up")
};

struct AlarmHistoryForeign {
    Q_GADGET
    QML_FOREIGN(velmora::AlarmHistory)
    QML_NAMED_ELEMENT(AlarmHistory)
    QML_UNCREATABLE("Made by the start-up")
};

// Registered as a value type under a lower-case name, so QML handles it by value and not as a
// shared object.
struct StringsForeign {
    Q_GADGET
    QML_FOREIGN(velmora::Strings)
    QML_VALUE_TYPE(strings)
};

} // namespace velmora
