#pragma once

#include "screen_takeover.h"

#include <windows.h>

namespace velmora::win32 {

// The alarm screen on the main window: frameless over its whole monitor, topmost, in the
// foreground and flashing; given back with the style and placement it had before.
class WindowTakeover : public ScreenTakeover {
public:
    explicit WindowTakeover(HWND window) : _window(window) {}

    void saveForm() override;
    void takeOver() override;
    // Does nothing until a form was saved.
    void giveBack() override;

private:
    void _coverMonitor();
    void _bringToForeground();

    HWND _window;
    bool _formSaved = false;
    LONG_PTR _savedStyle = 0;
    WINDOWPLACEMENT _savedPlacement{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
};

} // namespace velmora::win32
