/*
 * Runs the take-over against real windows left normal, minimised or maximised, and checks that the
 * monitor is covered and the earlier form returns. In the first two cases the state is measured
 * after the window settles and before saveForm, and is the yardstick after giveBack. The last case
 * calls giveBack with nothing saved.
 */
#include "check.h"
#include "test_window.h"
#include "window_takeover.h"

using namespace velmora::test;
using velmora::win32::WindowTakeover;

CHECK_CASE(takeoverCoversTheMonitorAndGivesTheWindowBack) {
    struct Row {
        const char* name;
        int show; // how the user left the window before the alarm
        int takeOvers;
    };
    const Row rows[] = {
        {"normal window", SW_SHOWNORMAL, 1},
        {"minimised window", SW_MINIMIZE, 1},
        {"maximised window", SW_MAXIMIZE, 1},
        {"taken over twice, given back once", SW_MINIMIZE, 2},
    };
    for (const Row& row : rows) {
        // Names the row for the checks that follow, which are the same code for each row.
        velmora::check::setContext(row.name);
        HWND window = createTestWindow();
        ShowWindow(window, row.show);
        settle(window);
        const WindowState before = stateOf(window);
        WindowTakeover takeover(window);
        // Saved once, outside the loop, so in the row with two take-overs the second must not
        // replace the minimised form with the alarm screen's.
        takeover.saveForm();
        for (int i = 0; i < row.takeOvers; ++i) {
            takeover.takeOver();
            settle(window);
        }
        checkCoversTheMonitor(window);
        takeover.giveBack();
        settle(window);
        checkGivenBack(window, before);
        // The Windows functions promise only nonzero for true, so the result is turned into a bool
        // before it is compared.
        CHECK_EQ(IsIconic(window) != FALSE, row.show == SW_MINIMIZE);
        CHECK_EQ(IsZoomed(window) != FALSE, row.show == SW_MAXIMIZE);
        DestroyWindow(window);
    }
}

// Minimised during the alarm, by the user or the shell: the take-over's watch brings the alarm
// screen back, and the form from before the alarm still comes back at its end.
CHECK_CASE(minimisedDuringTheAlarmComesBackAndStillGivesTheFirstFormBack) {
    struct Row {
        const char* name;
        int show; // how the user left the window before the alarm
    };
    const Row rows[] = {{"normal before", SW_SHOWNORMAL}, {"minimised before", SW_MINIMIZE}};
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        HWND window = createTestWindow();
        ShowWindow(window, row.show);
        settle(window);
        const WindowState before = stateOf(window);
        WindowTakeover takeover(window);
        takeover.saveForm();
        takeover.takeOver();
        settle(window);
        ShowWindow(window, SW_MINIMIZE);
        // The window must really be minimised here, or the loop below would end at once and prove
        // nothing.
        CHECK(IsIconic(window) != FALSE);
        const DWORD start = GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The loop runs up to twice the allowed second, so a late return can be told
        // from none.
        while (IsIconic(window) && GetTickCount() - start < 2000) {
            MSG message;
            // Messages are dispatched while waiting, because timers and window events reach this
            // thread only that way.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(10);
        }
        CHECK(IsIconic(window) == FALSE);
        CHECK(GetTickCount() - start < 1000);
        settle(window);
        checkCoversTheMonitor(window);
        takeover.giveBack();
        settle(window);
        checkGivenBack(window, before);
        CHECK_EQ(IsIconic(window) != FALSE, row.show == SW_MINIMIZE);
        // Given back: no longer watched.
        ShowWindow(window, SW_MINIMIZE);
        settle(window);
        CHECK(IsIconic(window) != FALSE);
        DestroyWindow(window);
    }
}

CHECK_CASE(giveBackWithoutSavedFormLeavesTheWindowAlone) {
    HWND window = createTestWindow();
    // createTestWindow has already let the window settle, so this state can be compared directly.
    const WindowState before = stateOf(window);
    WindowTakeover takeover(window);
    takeover.giveBack();
    settle(window);
    checkGivenBack(window, before);
    DestroyWindow(window);
}
