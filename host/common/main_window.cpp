/*
 * Sets up the window and intercepts its close event, asking the stored callback each time whether
 * to let it through.
 */
#include "main_window.h"

#include <QEvent>

namespace velmora {

MainWindow::MainWindow() {
    setTitle(QStringLiteral("Velmora"));
    setColor(QColor(0x11, 0x13, 0x16));
    // Logical pixels: Qt scales them to the monitor's density.
    setGeometry(10, 10, 1280, 720);
}

void MainWindow::setQuitRequested(std::function<bool()> quitRequested) {
    _quitRequested = std::move(quitRequested);
}

bool MainWindow::event(QEvent* event) {
    // Without a callback, quitting counts as not requested. Returning true ends the handling here,
    // so the base class never sees the close.
    if (event->type() == QEvent::Close && !(_quitRequested && _quitRequested())) {
        event->ignore();
        showMinimized();
        return true;
    }
    return QQuickWindow::event(event);
}

} // namespace velmora
