/*
 * Drives a real window on an X display through take-over, give-back and closing, and judges the
 * outcome by what xprop reports as well as by Qt's geometry. The predicates each take a snapshot,
 * and the tests poll them with waitUntil because the window manager applies changes some time
 * after they are requested. The take-over tests start from the settled normal window of the
 * fixture and call saveForm, takeOver and giveBack in that order.
 */
#include "desktop_tools.h"
#include "main_window.h"
#include "window_quit.h"
#include "window_takeover.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

using namespace velmora;
using namespace velmora::test;

namespace {

// Returns xprop's text for the property, with the state atoms by name. No output becomes an empty
// array, which contains no atom, so fullScreenOnTop and minimised are false for it.
QByteArray netWmState(const QWindow& window) {
    return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                             QStringLiteral("_NET_WM_STATE")})
        .value_or(QByteArray());
}

// The id is compared in xprop's notation, lower-case hex after 0x. Including the 0x makes the
// whole id count: a line ending in 0x1a00007 does not match window 0xa00007.
bool activeIs(const QWindow& window) {
    const auto root = runTool(QStringLiteral("xprop"),
                              {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    return root && root->trimmed().endsWith(
                       "0x" + QByteArray::number(static_cast<qulonglong>(window.winId()), 16));
}

// Compares with the screen's full geometry, not its available area, so a window that leaves room
// for a panel does not pass.
bool fullScreenOnTop(const QWindow& window) {
    const QByteArray state = netWmState(window);
    return state.contains("_NET_WM_STATE_FULLSCREEN") && state.contains("_NET_WM_STATE_ABOVE") &&
           window.geometry() == window.screen()->geometry();
}

bool ownForm(const QWindow& window, const QRect& geometry) {
    const QByteArray state = netWmState(window);
    return !state.contains("_NET_WM_STATE_FULLSCREEN") && !state.contains("_NET_WM_STATE_ABOVE") &&
           !state.contains("_NET_WM_STATE_HIDDEN") && window.geometry() == geometry;
}

// Hidden alone is not enough: a window still marked full screen or above while hidden has not been
// given back.
bool minimised(const QWindow& window) {
    const QByteArray state = netWmState(window);
    return state.contains("_NET_WM_STATE_HIDDEN") && !state.contains("_NET_WM_STATE_FULLSCREEN") &&
           !state.contains("_NET_WM_STATE_ABOVE");
}

class WindowTakeoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The checks read X11 window properties, so another Qt platform stops here; a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "needs a real X display: run under desktop_session.sh";
        _window.setGeometry(_geometry);
        _window.show();
        ASSERT_TRUE(waitUntil([this] { return _window.isExposed(); }, 5000));
        // Later checks compare with exactly this geometry, so the window manager must have applied
        // it before a test begins.
        ASSERT_TRUE(waitUntil([this] { return ownForm(_window, _geometry); }, 3000))
            << netWmState(_window).constData();
    }

    // Declared before _takeover, which is constructed from it, so the window is built first and
    // destroyed last.
    MainWindow _window;
    const QRect _geometry{120, 90, 640, 400};
    WindowTakeover _takeover{_window};
};

TEST_F(WindowTakeoverTest, CoversTheScreenOnTopThenGivesTheWindowBack) {
    // The form has to be saved while the window still has it; afterwards its geometry is the
    // screen's.
    _takeover.saveForm();
    _takeover.takeOver();
    EXPECT_TRUE(waitUntil([this] { return fullScreenOnTop(_window); }, 3000))
        << netWmState(_window).constData();
    // Polled on its own, since activation is a separate property on the root window and may follow
    // the state change.
    EXPECT_TRUE(waitUntil([this] { return activeIs(_window); }, 3000));
    _takeover.giveBack();
    EXPECT_TRUE(waitUntil([this] { return ownForm(_window, _geometry); }, 3000))
        << netWmState(_window).constData() << " at " << _window.geometry().x() << ","
        << _window.geometry().y() << " " << _window.geometry().width() << "x"
        << _window.geometry().height();
}

// Both directions must be maximised, with full screen and above gone, so that maximised atoms kept
// during a take-over do not pass for the restored form.
bool maximised(const QWindow& window) {
    const QByteArray state = netWmState(window);
    return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
           state.contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
           !state.contains("_NET_WM_STATE_FULLSCREEN") && !state.contains("_NET_WM_STATE_ABOVE");
}

// Pairs the QWindow call that puts the window into a form with the predicate that recognises it,
// used both before the take-over and after giveBack.
struct FormCase {
    const char* name;
    void (QWindow::*enter)();
    bool (*isInForm)(const QWindow&);
};

class FormBeforeTheAlarm : public WindowTakeoverTest,
                           public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormBeforeTheAlarm, IsCoveredThenComesBackAndThenTheNormalGeometry) {
    const FormCase& c = GetParam();
    (_window.*c.enter)();
    ASSERT_TRUE(waitUntil([&] { return c.isInForm(_window); }, 3000))
        << netWmState(_window).constData();
    _takeover.saveForm();
    _takeover.takeOver();
    EXPECT_TRUE(waitUntil(
        [this] {
            // A window that was minimised could carry the full-screen and above atoms and still be
            // hidden, so that is ruled out as well.
            return fullScreenOnTop(_window) &&
                   !netWmState(_window).contains("_NET_WM_STATE_HIDDEN");
        },
        3000))
        << netWmState(_window).constData();
    _takeover.giveBack();
    EXPECT_TRUE(waitUntil([&] { return c.isInForm(_window); }, 3000))
        << netWmState(_window).constData();
    // Leaving the restored form must uncover the original rectangle, which shows that the
    // screen-sized geometry did not replace the normal one.
    _window.showNormal();
    EXPECT_TRUE(waitUntil([this] { return ownForm(_window, _geometry); }, 3000))
        << netWmState(_window).constData() << " at " << _window.geometry().x() << ","
        << _window.geometry().y() << " " << _window.geometry().width() << "x"
        << _window.geometry().height();
}

// The row's name becomes the end of the test's name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, FormBeforeTheAlarm,
    ::testing::Values(FormCase{"minimised", &QWindow::showMinimized, minimised},
                      FormCase{"maximised", &QWindow::showMaximized, maximised}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTakeoverTest, SecondTakeOverKeepsTheFirstForm) {
    _takeover.saveForm();
    _takeover.takeOver();
    ASSERT_TRUE(waitUntil([this] { return fullScreenOnTop(_window); }, 3000));
    _takeover.takeOver();
    // The window already covers the screen, so polling would succeed at once; the pause gives the
    // second call time to have an effect.
    pumpEvents(200);
    EXPECT_TRUE(fullScreenOnTop(_window));
    _takeover.giveBack();
    EXPECT_TRUE(waitUntil([this] { return ownForm(_window, _geometry); }, 3000))
        << netWmState(_window).constData();
}

// Without any help from the window: put away by the window manager, it comes back by itself.
TEST_F(WindowTakeoverTest, TakesOverAgainWithinASecondWhenPutAway) {
    _takeover.saveForm();
    _takeover.takeOver();
    ASSERT_TRUE(waitUntil([this] { return fullScreenOnTop(_window); }, 3000));
    ASSERT_TRUE(runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("windowminimize"), QString::number(_window.winId())}));
    auto hidden = [this] { return netWmState(_window).contains("_NET_WM_STATE_HIDDEN"); };
    // Hidden has to be observed first, or the next wait could succeed on the state from before the
    // minimise.
    ASSERT_TRUE(waitUntil(hidden, 3000)) << netWmState(_window).constData();
    EXPECT_TRUE(waitUntil([&] { return fullScreenOnTop(_window) && !hidden(); }, 1000))
        << netWmState(_window).constData();
    pumpEvents(300); // the take-over's activation is through before the window is given back
    _takeover.giveBack();
    ASSERT_TRUE(waitUntil([this] { return ownForm(_window, _geometry); }, 3000));
    _window.showMinimized();
    // Longer than the one second allowed for a return above, so a watch still running would have
    // brought the window back by now.
    pumpEvents(1200);
    EXPECT_TRUE(minimised(_window)) << "given back: no longer watched";
}

TEST_F(WindowTakeoverTest, QuitClosesTheWindowOnlyOnceAsked) {
    bool quitAsked = false;
    // The local is captured by reference, so setting it later changes the window's answer without
    // a new callback.
    _window.setQuitRequested([&quitAsked] { return quitAsked; });
    WindowQuit quit(_window);
    _window.close(); // the close button minimises
    EXPECT_TRUE(waitUntil([this] { return minimised(_window); }, 3000));
    // Qt counts a minimised window as visible, which tells it apart here from a closed one.
    EXPECT_TRUE(_window.isVisible());
    quitAsked = true;
    quit.closeWindow();
    EXPECT_TRUE(_window.isVisible()); // posted, not done inside the call
    EXPECT_TRUE(waitUntil([this] { return !_window.isVisible(); }, 3000));
}

} // namespace
