#include "desktop_tools.h"
#include "main_window.h"
#include "window_geometry.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

using namespace velmora;
using namespace velmora::test;

// Under a real window manager the frame is known only once the window is up: the window then
// fits again, so its title bar and borders lie on the screen too.
TEST(MainWindowFit, TheWholeFrameLiesOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a real X display: run under desktop_session.sh";
    MainWindow window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }, 5000));
    const QRect available = window.screen()->availableGeometry();
    const auto fits = [&] {
        return !window.frameMargins().isNull() &&
               window.geometry() == mainWindowGeometry(available, window.frameMargins()) &&
               available.contains(window.frameGeometry());
    };
    EXPECT_TRUE(waitUntil(fits, 3000))
        << "screen " << available.width() << "x" << available.height() << ", frame "
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
}
