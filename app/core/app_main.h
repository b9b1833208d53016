#pragma once

#include "engine/binary_messenger.h"

#include <QCoro/QCoroTask>
#include <QQuickWindow>
#include <QStringList>

namespace velmora {

// The app's one entry: runs the start-up order, then lays the root screen into the window.
// Completes with false when the root screen could not be shown.
QCoro::Task<bool> appMain(QStringList arguments, BinaryMessenger& messenger, QQuickWindow& window);

} // namespace velmora
