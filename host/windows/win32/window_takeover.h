#pragma once

#include "screen_takeover.h"

#include <windows.h>

namespace velmora::win32 {

// The alarm screen on the main window: frameless over its whole monitor, topmost, in the
// foreground and flashing; given back with the style and placement it had before. Until then a
// timer on the window looks twice a second whether it was minimised or hidden, and takes over
// again.
class WindowTakeover : public ScreenTakeover {
public:
    explicit WindowTakeover(HWND window) : _window(window) {}
    ~WindowTakeover() override;
    WindowTakeover(const WindowTakeover&) = delete;
    WindowTakeover& operator=(const WindowTakeover&) = delete;

    void saveForm() override;
    void takeOver() override;
    // Does nothing until a form was saved.
    void giveBack() override;

private:
    static void CALLBACK _onWatch(HWND window, UINT message, UINT_PTR id, DWORD time);
    void _coverMonitor();
    void _bringToForeground();
    void _stopWatch();

    HWND _window;
    bool _formSaved = false;
    bool _watching = false;
    LONG_PTR _savedStyle = 0;
    WINDOWPLACEMENT _savedPlacement{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
};

} // namespace velmora::win32
