#pragma once

#include "update/app_update.h"

#include <QtQml/qqml.h>

namespace velmora {

// The self-update as screens see it: made by the start-up, handed down as a property.
struct AppUpdateForeign {
    Q_GADGET
    QML_FOREIGN(velmora::AppUpdate)
    QML_NAMED_ELEMENT(AppUpdate)
    QML_UNCREATABLE("Made by the start-up")
};

} // namespace velmora
