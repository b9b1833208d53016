/*
 * Reads the user's app theme from the registry and passes it to the desktop window manager as the
 * title bar's dark mode.
 */
#include "title_bar_theme.h"

#include <dwmapi.h>

namespace velmora::win32 {

namespace {

// Not yet named by every SDK's dwmapi.h.
constexpr DWORD kUseImmersiveDarkMode = 20;

} // namespace

std::optional<bool> darkTitleBarWanted() {
    DWORD light = 0;
    DWORD size = sizeof(light);
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The setting says light, so it is inverted: 0 gives true, 1 gives false.
    return light == 0;
}

void applyTitleBarTheme(HWND window) {
    const std::optional<bool> dark = darkTitleBarWanted();
    if (!dark)
        return;
    // The attribute is read as a four-byte BOOL, so a bool would have the wrong size.
    const BOOL useDark = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &useDark, sizeof(useDark));
}

} // namespace velmora::win32
