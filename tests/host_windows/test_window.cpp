/*
 * Creates real Win32 windows and compares their measured state with what a take-over or a
 * give-back should leave. Waiting is done by pumping the thread's messages between short sleeps,
 * since no message loop runs meanwhile. The two check functions wait for the expected form, then
 * read the state afresh and check it part by part, so a wait that runs out ends in failed checks
 * that show the difference.
 */
#include "test_window.h"

#include "check.h"

#include <functional>

namespace velmora::test {

namespace {

void pumpMessages() {
    MSG message;
    // The null window takes messages for all windows of this thread, and PeekMessageW returns at
    // once when the queue is empty, so this does not block.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Under load Wine's X driver and the window manager may apply a new form well after the window
// looked settled: waits, for at most five seconds, until the form a check expects is there.
void waitForForm(const std::function<bool()>& reached) {
    // 250 rounds of 20 ms make the five seconds; the form is tested before each sleep, so one
    // already reached costs nothing.
    for (int i = 0; i < 250 && !reached(); ++i) {
        pumpMessages();
        Sleep(20);
    }
}

} // namespace

HWND createTestWindow() {
    // Registered once per process, on the first call, because registering the same class name
    // again would fail.
    static const ATOM windowClass = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"VelmoraTakeoverTest";
        return RegisterClassW(&description);
    }();
    HWND window =
        CreateWindowExW(0, MAKEINTATOM(windowClass), L"Velmora", WS_OVERLAPPEDWINDOW, 100, 120, 640,
                        480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    settle(window);
    return window;
}

void settle(HWND window) {
    RECT last{};
    GetWindowRect(window, &last);
    for (int i = 0; i < 20; ++i) {
        pumpMessages();
        Sleep(50);
        pumpMessages();
        RECT now{};
        GetWindowRect(window, &now);
        // An unchanged rectangle counts only from the third round, after about 150 ms, so a change
        // that has not begun yet is not taken for rest.
        if (EqualRect(&now, &last) && i >= 2)
            return;
        last = now;
    }
}

WindowState stateOf(HWND window) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the length filled in beforehand.
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    RECT rect{};
    GetWindowRect(window, &rect);
    return {GetWindowLongPtrW(window, GWL_STYLE),
            (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, placement.showCmd,
            placement.rcNormalPosition, rect};
}

std::string describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

void checkCoversTheMonitor(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The checks use rcMonitor, the whole monitor including the taskbar's strip, rather than the
    // work area.
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    waitForForm([&] {
        const RECT now = stateOf(window).rect;
        return EqualRect(&now, &monitor.rcMonitor) != FALSE;
    });
    const WindowState during = stateOf(window);
    // WS_CAPTION is itself a combination of border bits, so comparing the masked style with zero
    // demands that each of them is gone.
    constexpr LONG_PTR frame = WS_MINIMIZE | WS_MAXIMIZE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                               WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    CHECK((during.style & (WS_POPUP | WS_VISIBLE)) == (WS_POPUP | WS_VISIBLE));
    CHECK((during.style & frame) == 0);
    CHECK(during.topmost);
    CHECK(!IsIconic(window));
    CHECK_EQ(describe(during.rect), describe(monitor.rcMonitor));
    CHECK(GetForegroundWindow() == window);
}

void checkGivenBack(HWND window, const WindowState& before) {
    // Only placement and rectangles are waited for; style and topmost are read once afterwards.
    waitForForm([&] {
        const WindowState now = stateOf(window);
        return now.showCmd == before.showCmd && EqualRect(&now.normal, &before.normal) != FALSE &&
               EqualRect(&now.rect, &before.rect) != FALSE;
    });
    const WindowState after = stateOf(window);
    CHECK_EQ(after.style, before.style);
    CHECK(!after.topmost);
    CHECK_EQ(after.showCmd, before.showCmd);
    CHECK_EQ(describe(after.normal), describe(before.normal));
    CHECK_EQ(describe(after.rect), describe(before.rect));
}

} // namespace velmora::test
