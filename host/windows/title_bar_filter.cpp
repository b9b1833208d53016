#include "title_bar_filter.h"

#include "title_bar_theme.h"

#include <cwchar>

namespace velmora {

bool TitleBarFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != QByteArrayView("windows_generic_MSG"))
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->hwnd != _window)
        return false;
    // Switching between light and dark announces itself as "ImmersiveColorSet".
    const bool schemeChanged =
        msg->message == WM_SETTINGCHANGE && msg->lParam &&
        std::wcscmp(reinterpret_cast<const wchar_t*>(msg->lParam), L"ImmersiveColorSet") == 0;
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED || schemeChanged)
        win32::applyTitleBarTheme(_window);
    return false; // Qt still handles the message
}

} // namespace velmora
