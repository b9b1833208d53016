/*
 * Checks that ScreenTakeover makes a window cover its monitor and later gives it back as it was.
 * stateOf takes a snapshot before the takeover, checkCoversTheMonitor inspects the window during
 * it, and checkGivenBack compares a new snapshot with the first. settle runs between a change and
 * the next snapshot, because a window still in motion would give passing values.
 */
#include "check.h"
#include "screen_takeover.h"

using namespace velmora::win32;

namespace {

// Empties the queue without blocking. The windows belong to this thread, so their posted messages
// are handled only when it pumps.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Under Wine the X window manager answers a change a moment later: wait until the window stays
// where it is (for at most a second).
void settle(HWND window) {
    RECT last{};
    GetWindowRect(window, &last);
    for (int i = 0; i < 20; ++i) {
        pumpMessages();
        Sleep(50);
        // Handles what arrived during the sleep, so the rectangle below is up to date.
        pumpMessages();
        RECT now{};
        GetWindowRect(window, &now);
        // At least three rounds, about 150 ms, must pass; otherwise a window that has not begun to
        // move would count as settled.
        if (EqualRect(&now, &last) && i >= 2)
            return;
        last = now;
    }
}

HWND createWindow() {
    // Static, so the class is registered once; registering the same name again would fail and
    // return a zero atom.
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

// normal is the position the window restores to, rect where it is now; they differ while it is
// minimised or maximised.
struct WindowState {
    LONG_PTR style;
    bool topmost;
    UINT showCmd;
    RECT normal;
    RECT rect;
};

WindowState stateOf(HWND window) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be filled in first.
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    RECT rect{};
    GetWindowRect(window, &rect);
    return {GetWindowLongPtrW(window, GWL_STYLE),
            (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, placement.showCmd,
            placement.rcNormalPosition, rect};
}

} // namespace

namespace velmora::check {
// Rectangles are compared as text, so a failed check can show coordinates.
std::string describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}
} // namespace velmora::check

namespace {

void checkCoversTheMonitor(HWND window) {
    const WindowState during = stateOf(window);
    constexpr LONG_PTR frame = WS_MINIMIZE | WS_MAXIMIZE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                               WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // Compared with the full mask because a plain non-zero test would pass with just one of the
    // two bits set.
    CHECK((during.style & (WS_POPUP | WS_VISIBLE)) == (WS_POPUP | WS_VISIBLE));
    CHECK((during.style & frame) == 0);
    CHECK(during.topmost);
    CHECK(!IsIconic(window));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // rcMonitor is the whole monitor, including the taskbar's strip, which the work area would
    // leave out.
    CHECK_EQ(velmora::check::describe(during.rect), velmora::check::describe(monitor.rcMonitor));
    CHECK(GetForegroundWindow() == window);
}

void checkGivenBack(HWND window, const WindowState& before) {
    const WindowState after = stateOf(window);
    CHECK_EQ(after.style, before.style);
    // Topmost must be off outright, not merely equal to before; createWindow makes windows without
    // it.
    CHECK(!after.topmost);
    CHECK_EQ(after.showCmd, before.showCmd);
    CHECK_EQ(velmora::check::describe(after.normal), velmora::check::describe(before.normal));
    CHECK_EQ(velmora::check::describe(after.rect), velmora::check::describe(before.rect));
}

} // namespace

CHECK_CASE(takeoverCoversTheMonitorAndGivesTheWindowBack) {
    struct Row {
        const char* name;
        int show; // how the user left the window before the alarm
        int alarms;
    };
    const Row rows[] = {
        {"normal window", SW_SHOWNORMAL, 1},
        {"minimised window", SW_MINIMIZE, 1},
        {"maximised window", SW_MAXIMIZE, 1},
        {"two alarms keep the first saved state", SW_MINIMIZE, 2},
    };
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        HWND window = createWindow();
        ShowWindow(window, row.show);
        settle(window);
        const WindowState before = stateOf(window);
        ScreenTakeover takeover(window);
        // In the two-alarm row the second takeOver meets a window that already covers the monitor.
        // Saving that state would lose the minimised one, and checkGivenBack would fail.
        for (int i = 0; i < row.alarms; ++i) {
            takeover.takeOver();
            settle(window);
        }
        CHECK(takeover.takenOver());
        checkCoversTheMonitor(window);
        takeover.giveBack();
        settle(window);
        CHECK(!takeover.takenOver());
        checkGivenBack(window, before);
        CHECK_EQ(IsIconic(window) != FALSE, row.show == SW_MINIMIZE);
        CHECK_EQ(IsZoomed(window) != FALSE, row.show == SW_MAXIMIZE);
        DestroyWindow(window);
    }
}

// With nothing saved, giveBack must not apply an empty state to the window.
CHECK_CASE(giveBackWithoutTakeoverLeavesTheWindowAlone) {
    HWND window = createWindow();
    const WindowState before = stateOf(window);
    ScreenTakeover takeover(window);
    takeover.giveBack();
    settle(window);
    checkGivenBack(window, before);
    DestroyWindow(window);
}
