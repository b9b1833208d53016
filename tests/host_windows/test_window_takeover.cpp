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
        velmora::check::setContext(row.name);
        HWND window = createTestWindow();
        ShowWindow(window, row.show);
        settle(window);
        const WindowState before = stateOf(window);
        WindowTakeover takeover(window);
        takeover.saveForm();
        for (int i = 0; i < row.takeOvers; ++i) {
            takeover.takeOver();
            settle(window);
        }
        checkCoversTheMonitor(window);
        takeover.giveBack();
        settle(window);
        checkGivenBack(window, before);
        CHECK_EQ(IsIconic(window) != FALSE, row.show == SW_MINIMIZE);
        CHECK_EQ(IsZoomed(window) != FALSE, row.show == SW_MAXIMIZE);
        DestroyWindow(window);
    }
}

// What the host does when the alarm screen is minimised or closed: it takes the screen over
// again, and the form from before the alarm still comes back at its end.
CHECK_CASE(minimisedDuringTheAlarmTakesOverAgainAndStillGivesTheFirstFormBack) {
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
        settle(window);
        CHECK(IsIconic(window) != FALSE);
        takeover.takeOver();
        settle(window);
        CHECK(IsIconic(window) == FALSE);
        checkCoversTheMonitor(window);
        takeover.giveBack();
        settle(window);
        checkGivenBack(window, before);
        CHECK_EQ(IsIconic(window) != FALSE, row.show == SW_MINIMIZE);
        DestroyWindow(window);
    }
}

CHECK_CASE(giveBackWithoutSavedFormLeavesTheWindowAlone) {
    HWND window = createTestWindow();
    const WindowState before = stateOf(window);
    WindowTakeover takeover(window);
    takeover.giveBack();
    settle(window);
    checkGivenBack(window, before);
    DestroyWindow(window);
}
