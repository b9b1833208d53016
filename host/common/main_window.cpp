#include "main_window.h"
#include "window_geometry.h"

#include <QEvent>
#include <QScreen>

namespace velmora {

MainWindow::MainWindow() {
    setTitle(QStringLiteral("Velmora"));
    setColor(QColor(0x11, 0x13, 0x16));
    // Logical pixels: Qt scales them to the monitor's density.
    fitToScreen();
}

void MainWindow::fitToScreen() {
    if (const QScreen* shownOn = screen()) {
        _fitted = mainWindowGeometry(shownOn->availableGeometry(), frameMargins());
        setGeometry(_fitted);
    }
}

void MainWindow::setQuitRequested(std::function<bool()> quitRequested) {
    _quitRequested = std::move(quitRequested);
}

bool MainWindow::event(QEvent* event) {
    // The window manager's frame is known once the window is up (it may have moved the window
    // to show its title bar); a window sized otherwise meanwhile, or taken over, stays so.
    if (event->type() == QEvent::Expose && !_exposedOnce && isExposed()) {
        _exposedOnce = true;
        if (geometry().size() == _fitted.size() && windowStates() == Qt::WindowNoState)
            fitToScreen();
    }
    if (event->type() == QEvent::Close && !(_quitRequested && _quitRequested())) {
        event->ignore();
        showMinimized();
        return true;
    }
    return QQuickWindow::event(event);
}

} // namespace velmora
