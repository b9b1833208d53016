/*
 * Tests how the main window closes and which calls the host answers. HostFixture links two
 * messengers in one process, so a call from the app end runs through the real handler; the window
 * asks that handler's quit flag to tell a plain close from a wanted one.
 */
#include "host_channel_handler.h"
#include "main_window.h"
#include "recording_services.h"
#include "window_quit.h"

#include "engine/method_channel.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

struct HostFixture {
    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    MainWindow window;
    WindowQuit quit{window};
    test::RecordingServices platform;
    // The handler is built from hostEnd, platform and quit, and quit from window, so all of these
    // must stay declared above it.
    HostChannelHandler handler{hostEnd, {platform, platform, platform, platform, quit}};
    MethodChannel app{appEnd, QStringLiteral("sondrel/native")};
    HostFixture() {
        BinaryMessenger::link(appEnd, hostEnd);
        window.setQuitRequested([this] { return handler.quitRequested(); });
    }
    MethodResult call(const std::string& method) {
        // The name is moved into a parameter, which lives in the coroutine's own frame; a capture
        // would sit in a temporary lambda.
        return runTask([](const MethodChannel& ch, std::string m) -> QCoro::Task<MethodResult> {
            co_return co_await ch.invoke(std::move(m));
        }(app, method));
    }
};

} // namespace

TEST(MainWindow, TitleAndColour) {
    MainWindow window;
    EXPECT_EQ(window.title(), QStringLiteral("Velmora"));
    EXPECT_EQ(window.color(), QColor(QStringLiteral("#111316")));
    EXPECT_FALSE(window.isVisible()); // shown by the host once the app has its first screen
}

TEST(MainWindow, CloseMinimisesUntilQuitIsRequested) {
    HostFixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));

    EXPECT_FALSE(f.window.close());
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_TRUE(f.window.windowStates() & Qt::WindowMinimized);

    const auto reply = f.call("quit");
    EXPECT_TRUE(reply.isSuccess());
    EXPECT_TRUE(reply.value.isNull());
    EXPECT_TRUE(f.handler.quitRequested());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.window.isVisible(); }, 2000));
}

TEST(HostChannelHandler, MethodsItDoesNotServeAreNotImplemented) {
    HostFixture f;
    // Names must match exactly: a capital, an added character or an empty name is refused.
    for (const char* method : {"timeZone", "takePush", "Quit", "quit2", ""})
        EXPECT_EQ(f.call(method).kind, MethodResult::Kind::notImplemented) << method;
    EXPECT_FALSE(f.handler.quitRequested());
}
