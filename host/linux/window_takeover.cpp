/*
 * Keeps a window in front as a full-screen alarm until it is given back. saveForm() has to run
 * before the first takeOver(): the watch calls takeOver() again and again, so saving there would
 * record the alarm's own form. The window may be destroyed at any time, which turns the calls into
 * no-ops.
 */
#include "window_takeover.h"

namespace velmora {

namespace {
constexpr int kWatchMs = 500;
}

WindowTakeover::WindowTakeover(QWindow& window) : _window(&window) {
    _watch.setInterval(kWatchMs);
    QObject::connect(&_watch, &QTimer::timeout, [this] { _check(); });
}

void WindowTakeover::saveForm() {
    if (!_window)
        return;
    _savedStates = _window->windowStates();
    _savedGeometry = _window->geometry();
    _savedOnTop = _window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

void WindowTakeover::takeOver() {
    if (!_window)
        return;
    _window->setFlag(Qt::WindowStaysOnTopHint, true);
    _window->showFullScreen();
    _window->raise();
    _window->requestActivate();
    // Until the window is active: a window manager may refuse the activation.
    _window->alert(0);
    _watch.start();
}

void WindowTakeover::_check() {
    if (!_window)
        return;
    const Qt::WindowStates states = _window->windowStates();
    if (!_window->isVisible() || states.testFlag(Qt::WindowMinimized) ||
        !states.testFlag(Qt::WindowFullScreen))
        takeOver();
}

void WindowTakeover::giveBack() {
    // Stopped first, or the next tick would find the window no longer full screen and take over
    // again.
    _watch.stop();
    if (!_window)
        return;
    _window->setFlag(Qt::WindowStaysOnTopHint, _savedOnTop);
    if (_savedStates.testFlag(Qt::WindowFullScreen)) {
        _window->showFullScreen();
        return;
    }
    // Normal state first, so that the saved geometry applies to the plain window before it is
    // minimised or maximised.
    _window->showNormal();
    _window->setGeometry(_savedGeometry);
    if (_savedStates.testFlag(Qt::WindowMinimized))
        _window->showMinimized();
    else if (_savedStates.testFlag(Qt::WindowMaximized))
        _window->showMaximized();
}

} // namespace velmora
