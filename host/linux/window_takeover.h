#pragma once

#include "screen_takeover.h"

#include <QPointer>
#include <QRect>
#include <QWindow>

namespace velmora {

// The alarm screen on Linux: full screen, above every window, activated and asking for
// attention; afterwards the window's own geometry, state and stacking come back.
class WindowTakeover : public ScreenTakeover {
public:
    explicit WindowTakeover(QWindow& window) : _window(&window) {}

    void saveForm() override;
    void takeOver() override;
    void giveBack() override;

private:
    QPointer<QWindow> _window;
    Qt::WindowStates _savedStates;
    QRect _savedGeometry;
    bool _savedOnTop = false;
};

} // namespace velmora
