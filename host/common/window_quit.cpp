/*
 * Queues the close, and skips it when the window is already gone.
 */
#include "window_quit.h"

#include <QMetaObject>

namespace velmora {

void WindowQuit::closeWindow() {
    if (_window)
        QMetaObject::invokeMethod(_window, &QWindow::close, Qt::QueuedConnection);
}

} // namespace velmora
