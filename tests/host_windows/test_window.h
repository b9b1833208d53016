#pragma once

#include <windows.h>

#include <string>

// Real top-level windows for the take-over tests, and their state as the user would see it.
namespace velmora::test {

struct WindowState {
    LONG_PTR style;
    bool topmost;
    UINT showCmd;
    RECT normal;
    RECT rect;
};

// A captioned window at (100, 120), 640 × 480, shown normal.
HWND createTestWindow();
// Under Wine the X window manager answers a change a moment later: waits until the window
// stays where it is (for at most a second).
void settle(HWND window);
WindowState stateOf(HWND window);
std::string describe(const RECT& rect);

// Checks that the window is the alarm screen: frameless, topmost, over its whole monitor.
void checkCoversTheMonitor(HWND window);
// Checks that style, placement and position are back as they were, and topmost is gone.
void checkGivenBack(HWND window, const WindowState& before);

} // namespace velmora::test
