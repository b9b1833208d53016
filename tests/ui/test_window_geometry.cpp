#include "main_window.h"
#include "window_geometry.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

using namespace velmora;

namespace {

struct Case {
    const char* screen;
    QRect available;
    QMargins frame;
    QRect content;
};

// Frames as window managers draw them: openbox's 1-pixel border under a 22-pixel title, a
// Windows 10 frame of 8 pixels with a 31-pixel title bar, and none (a compositor's own).
const QMargins kOpenbox(1, 22, 1, 1);
const QMargins kWindows(8, 31, 8, 8);

const Case kCases[] = {
    {"1920x1080, a panel at the bottom", {0, 0, 1920, 1040}, kOpenbox, {11, 32, 1280, 720}},
    {"1920x1080 under Windows", {0, 0, 1920, 1032}, kWindows, {18, 41, 1280, 720}},
    {"1366x768, a panel at the top", {0, 28, 1366, 740}, kOpenbox, {46, 50, 1274, 716}},
    {"a second screen to the right", {1920, 0, 1600, 900}, kOpenbox, {1931, 32, 1280, 720}},
    // Too small for 1280 x 720 at (10, 10) with a frame: the largest 16:9 that fits, centred.
    {"1280x800, no panel", {0, 0, 1280, 800}, kOpenbox, {1, 51, 1278, 718}},
    {"1280x800 under Windows", {0, 0, 1280, 760}, kWindows, {8, 36, 1264, 711}},
    {"1024x600, no panel", {0, 0, 1024, 600}, kOpenbox, {1, 23, 1022, 574}},
    {"1024x600, a 40-pixel task bar", {0, 0, 1024, 560}, kWindows, {49, 31, 926, 520}},
    {"1024x600, no frame", {0, 0, 1024, 600}, {}, {0, 12, 1024, 576}},
    {"800x600", {0, 0, 800, 600}, kOpenbox, {1, 86, 798, 448}},
    {"1292x753 fits exactly", {0, 0, 1292, 753}, kOpenbox, {11, 32, 1280, 720}},
    {"one pixel short: 1280 x 720, centred", {0, 0, 1291, 753}, kOpenbox, {5, 27, 1280, 720}},
};

} // namespace

TEST(MainWindowGeometry, FitsTheScreenWithItsFrame) {
    for (const Case& c : kCases) {
        const QRect content = mainWindowGeometry(c.available, c.frame);
        EXPECT_EQ(content, c.content) << c.screen;
        EXPECT_TRUE(c.available.contains(content.marginsAdded(c.frame))) << c.screen;
        // The shape stays 16:9 to the pixel.
        EXPECT_LE(std::abs(content.width() * 9 - content.height() * 16), 16) << c.screen;
    }
}

TEST(MainWindowGeometry, TheWindowTakesItsPlaceOnItsScreen) {
    MainWindow window;
    const QScreen* screen = window.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window.geometry(), mainWindowGeometry(screen->availableGeometry(), QMargins()));
}
