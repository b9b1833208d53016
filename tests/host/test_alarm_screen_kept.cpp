#include "desktop_tools.h"
#include "host_dispatch.h"
#include "main_window.h"
#include "recording_services.h"
#include "window_takeover.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

using namespace velmora;
using namespace velmora::test;

namespace {

QString windowId(const QWindow& window) {
    return QString::number(window.winId());
}

QByteArray wmStateOf(const QWindow& window) {
    return runTool(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), windowId(window), QStringLiteral("_NET_WM_STATE")})
        .value_or(QByteArray());
}

bool alarmScreen(const QWindow& window) {
    const QByteArray state = wmStateOf(window);
    return state.contains("_NET_WM_STATE_FULLSCREEN") && state.contains("_NET_WM_STATE_ABOVE") &&
           !state.contains("_NET_WM_STATE_HIDDEN") && window.isVisible() &&
           window.geometry() == window.screen()->geometry();
}

bool iconified(const QWindow& window) {
    const QByteArray state = wmStateOf(window);
    return state.contains("_NET_WM_STATE_HIDDEN") && !state.contains("_NET_WM_STATE_FULLSCREEN") &&
           !state.contains("_NET_WM_STATE_ABOVE");
}

bool xdotool(const QStringList& arguments) {
    return runTool(QStringLiteral("xdotool"), arguments).has_value();
}

// The Linux host's window and take-over behind the real dispatch, as `sondrel` wires them; the
// other services only record.
class AlarmScreenKept : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "needs a real X display: run under desktop_session.sh";
        if (!runTool(QStringLiteral("xdotool"), {QStringLiteral("version")}))
            GTEST_SKIP() << "xdotool is not installed (scripts/deps.sh installs it)";
        _window.setQuitRequested([this] { return _dispatch.quitRequested(); });
        _window.setAlarmScreen([this] { return _dispatch.screenTakenOver(); },
                               [this] { _dispatch.keepScreen(); });
        _window.setGeometry(_geometry);
        _window.show();
        ASSERT_TRUE(waitUntil([this] { return _window.isExposed(); }, 5000));
    }

    void call(const std::string& method) {
        _dispatch.handle(method, {}, [](std::optional<EncodableValue>) {});
    }
    // How long the window took to be the alarm screen again, in ms; -1 when not within 3 s.
    qint64 backWithin() {
        QElapsedTimer timer;
        timer.start();
        return waitUntil([this] { return alarmScreen(_window); }, 3000) ? timer.elapsed() : -1;
    }

    MainWindow _window;
    const QRect _geometry{120, 90, 640, 400};
    WindowTakeover _takeover{_window};
    RecordingServices _recorded;
    HostDispatch _dispatch{{_recorded, _recorded, _takeover, _recorded, _recorded}};
};

TEST_F(AlarmScreenKept, CloseAndMinimiseDuringTheAlarmBringItBackWithinASecond) {
    call("alarmStart");
    ASSERT_TRUE(waitUntil([this] { return alarmScreen(_window); }, 3000))
        << wmStateOf(_window).constData();

    // Alt+F4 goes to openbox, which asks the window to close.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
    pumpEvents(300);
    const qint64 afterClose = backWithin();
    EXPECT_GE(afterClose, 0) << wmStateOf(_window).constData();
    EXPECT_LT(afterClose, 1000);
    _window.close(); // the close button's way in
    pumpEvents(100);
    EXPECT_GE(backWithin(), 0) << wmStateOf(_window).constData();

    ASSERT_TRUE(xdotool({QStringLiteral("windowminimize"), windowId(_window)}));
    const qint64 afterMinimise = backWithin();
    EXPECT_GE(afterMinimise, 0) << wmStateOf(_window).constData();
    EXPECT_LT(afterMinimise, 1000);
    _window.showMinimized();
    EXPECT_GE(backWithin(), 0) << wmStateOf(_window).constData();
    std::printf("[ host     ] alarm screen back after Alt+F4 in %lld ms, after a minimise in "
                "%lld ms\n",
                static_cast<long long>(afterClose), static_cast<long long>(afterMinimise));

    // After the alarm the window is its own again, and the close button minimises it.
    call("alarmStop");
    ASSERT_TRUE(waitUntil([this] { return !alarmScreen(_window); }, 3000));
    _window.close();
    EXPECT_TRUE(waitUntil([this] { return iconified(_window); }, 3000))
        << wmStateOf(_window).constData();
}

TEST_F(AlarmScreenKept, AWindowMinimisedBeforeTheAlarmStaysInFrontThroughTheMuteUntilTheClear) {
    _window.showMinimized();
    ASSERT_TRUE(waitUntil([this] { return iconified(_window); }, 3000))
        << wmStateOf(_window).constData();
    call("alarmStart");
    ASSERT_TRUE(waitUntil([this] { return alarmScreen(_window); }, 3000))
        << wmStateOf(_window).constData();

    call("alarmSilence"); // muted here
    pumpEvents(500);
    EXPECT_TRUE(alarmScreen(_window)) << wmStateOf(_window).constData();
    ASSERT_TRUE(xdotool({QStringLiteral("windowminimize"), windowId(_window)}));
    EXPECT_GE(backWithin(), 0) << "a muted alarm is still the alarm screen";
    // The take-over's activation request must reach openbox before the clear's minimise, or it
    // would undo it: a clear comes seconds after a minimise, not in the same instant.
    pumpEvents(300);

    call("alarmStop"); // cleared
    EXPECT_TRUE(waitUntil([this] { return iconified(_window); }, 3000))
        << wmStateOf(_window).constData();
    pumpEvents(500);
    EXPECT_TRUE(iconified(_window)) << "given back, not taken over again";
}

} // namespace
