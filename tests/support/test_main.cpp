#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests run coroutines and timers, so every binary has a Qt event loop to drive them.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
