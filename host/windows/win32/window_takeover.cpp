#include "window_takeover.h"

namespace velmora::win32 {

namespace {

constexpr LONG_PTR kFrameStyles = WS_MINIMIZE | WS_MAXIMIZE | WS_CAPTION | WS_SYSMENU |
                                  WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// The watch's timer on the window, and where the window keeps its take-over for it.
constexpr UINT_PTR kWatchTimer = 0x56454C4D; // "VELM"
constexpr UINT kWatchMs = 500;
constexpr const wchar_t* kWatchProperty = L"VelmoraTakeover";

} // namespace

WindowTakeover::~WindowTakeover() {
    _stopWatch();
}

void WindowTakeover::saveForm() {
    _savedStyle = GetWindowLongPtrW(_window, GWL_STYLE);
    GetWindowPlacement(_window, &_savedPlacement);
    _formSaved = true;
}

void WindowTakeover::takeOver() {
    if (IsIconic(_window) || IsZoomed(_window))
        ShowWindow(_window, SW_RESTORE);
    const LONG_PTR style = GetWindowLongPtrW(_window, GWL_STYLE);
    SetWindowLongPtrW(_window, GWL_STYLE,
                      ((_formSaved ? _savedStyle : style) & ~kFrameStyles) | WS_POPUP | WS_VISIBLE);
    _coverMonitor();
    RedrawWindow(_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    _bringToForeground();
    FLASHWINFO flash{sizeof(FLASHWINFO), _window, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
    if (!_watching && SetPropW(_window, kWatchProperty, this) &&
        SetTimer(_window, kWatchTimer, kWatchMs, &WindowTakeover::_onWatch) != 0)
        _watching = true;
}

void CALLBACK WindowTakeover::_onWatch(HWND window, UINT, UINT_PTR, DWORD) {
    auto* self = static_cast<WindowTakeover*>(GetPropW(window, kWatchProperty));
    if (self && self->_watching && (IsIconic(window) || !IsWindowVisible(window)))
        self->takeOver();
}

void WindowTakeover::_stopWatch() {
    if (!_watching)
        return;
    _watching = false;
    KillTimer(_window, kWatchTimer);
    RemovePropW(_window, kWatchProperty);
}

void WindowTakeover::giveBack() {
    _stopWatch();
    if (!_formSaved)
        return;
    _formSaved = false;
    // The placement brings back minimised or maximised: with those bits already in the style
    // the window would count as minimised or maximised and stay over the monitor.
    SetWindowLongPtrW(_window, GWL_STYLE, _savedStyle & ~(WS_MINIMIZE | WS_MAXIMIZE));
    SetWindowPlacement(_window, &_savedPlacement);
    SetWindowPos(_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
}

void WindowTakeover::_coverMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(_window, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& area = info.rcMonitor;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    SetWindowPos(_window, HWND_TOPMOST, area.left, area.top, width, height,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // One pixel less and back makes the content lay out and paint at the new size.
    SetWindowPos(_window, HWND_TOPMOST, area.left, area.top, width, height - 1, SWP_NOACTIVATE);
    SetWindowPos(_window, HWND_TOPMOST, area.left, area.top, width, height, SWP_NOACTIVATE);
}

void WindowTakeover::_bringToForeground() {
    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD ownThread = GetCurrentThreadId();
    // Only the foreground thread's input may move the focus: borrow it for a moment.
    const bool attach = foregroundThread != 0 && foregroundThread != ownThread;
    if (attach)
        AttachThreadInput(ownThread, foregroundThread, TRUE);
    BringWindowToTop(_window);
    SetForegroundWindow(_window);
    SetFocus(_window);
    if (attach)
        AttachThreadInput(ownThread, foregroundThread, FALSE);
}

} // namespace velmora::win32
