#include "desktop_tools.h"
#include "graphics_driver_warmup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThread>

#include <atomic>

using namespace velmora;
using namespace velmora::test;

namespace {

// Mesa's drivers live in a "dri" folder, whichever the computer's GPU is.
bool driverLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/dri/");
}

// Its own program: the first use of OpenGL in the process has to be the warm-up's.
TEST(GraphicsDriverWarmupTest, loadsTheDriverAndTheWindowStillRendersOnItsOwnThread) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a real X display: run under desktop_session.sh";
    ASSERT_FALSE(driverLoaded()) << "something loaded the driver before the warm-up";
    {
        GraphicsDriverWarmup warmup;
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_OPENGL_NO_SANITY_CHECK"))
            << "programs started from here would inherit the switch";
    }
    EXPECT_TRUE(driverLoaded());

    QQuickWindow window;
    std::atomic<QThread*> renderThread = nullptr;
    QObject::connect(
        &window, &QQuickWindow::beforeRendering, &window,
        [&renderThread] { renderThread = QThread::currentThread(); }, Qt::DirectConnection);
    window.setGeometry(100, 100, 320, 200);
    window.show();
    ASSERT_TRUE(waitUntil([&renderThread] { return renderThread.load() != nullptr; }, 10000));
    EXPECT_NE(renderThread.load(), QThread::currentThread());
}

} // namespace
