#include <QGuiApplication>

#include <gtest/gtest.h>

// Window tests need a GUI application; CTest runs them on the offscreen platform.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
