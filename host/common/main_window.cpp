#include "main_window.h"
#include "window_geometry.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>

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

void MainWindow::setAlarmScreen(std::function<bool()> shown, std::function<void()> takeOverAgain) {
    _alarmShown = std::move(shown);
    _takeOverAgain = std::move(takeOverAgain);
}

bool MainWindow::_alarmScreenShown() const {
    // Quitting ends the alarm screen with the program.
    if (_quitRequested && _quitRequested())
        return false;
    return _alarmShown && _takeOverAgain && _alarmShown();
}

// Out of the window system's own state change, which would otherwise undo ours.
void MainWindow::_takeOverAgainSoon() {
    QTimer::singleShot(0, this, [this] {
        if (_alarmScreenShown())
            _takeOverAgain();
    });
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
        if (_alarmScreenShown())
            _takeOverAgainSoon();
        else
            showMinimized();
        return true;
    }
    // Events, not signals: the base class still signals while it is being destroyed.
    const bool putAway = (event->type() == QEvent::WindowStateChange &&
                          windowStates().testFlag(Qt::WindowMinimized)) ||
                         event->type() == QEvent::Hide;
    if (putAway && _alarmScreenShown())
        _takeOverAgainSoon();
    return QQuickWindow::event(event);
}

} // namespace velmora
