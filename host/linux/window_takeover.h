#pragma once

#include "screen_takeover.h"

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>

namespace velmora {

// The alarm screen on Linux: full screen, above every window, activated and asking for
// attention; afterwards the window's own geometry, state and stacking come back. Until then it
// looks twice a second whether the window is still the alarm screen, and takes over again where
// a window manager or the user has put it away.
class WindowTakeover : public ScreenTakeover {
public:
    explicit WindowTakeover(QWindow& window);

    void saveForm() override;
    void takeOver() override;
    void giveBack() override;

private:
    void _check();

    QPointer<QWindow> _window;
    QTimer _watch;
    Qt::WindowStates _savedStates;
    QRect _savedGeometry;
    bool _savedOnTop = false;
};

} // namespace velmora
