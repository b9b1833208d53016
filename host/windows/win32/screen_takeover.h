#pragma once

#include <windows.h>

namespace velmora::win32 {

// Turns the main window into the alarm screen: frameless over its whole monitor, topmost, in
// the foreground and flashing; and gives the window back as it was before the first take-over.
class ScreenTakeover {
public:
    explicit ScreenTakeover(HWND window) : _window(window) {}

    void takeOver();
    void giveBack();

    bool takenOver() const { return _takenOver; }

private:
    void _coverMonitor();
    void _bringToForeground();

    HWND _window;
    bool _takenOver = false;
    LONG_PTR _savedStyle = 0;
    WINDOWPLACEMENT _savedPlacement{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
};

} // namespace velmora::win32
