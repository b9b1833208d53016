#pragma once

#include "settings/settings.h"

#include <QQuickWindow>

namespace velmora {

// Loads the root screen and lays it over the whole window. Returns false when it cannot load.
[[nodiscard]] bool showRoot(QQuickWindow& window, Settings& settings);

} // namespace velmora
