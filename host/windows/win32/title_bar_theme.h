#pragma once

#include <windows.h>

#include <optional>

namespace velmora::win32 {

// True for a dark title bar, false for a light one, nullopt when the user's theme setting is
// missing or not a number (the system's default title bar then stays).
std::optional<bool> darkTitleBarWanted();

// Applies the user's setting to the window's title bar; call again when the colours change.
void applyTitleBarTheme(HWND window);

} // namespace velmora::win32
