/*
 * Launches the built program as a child process, on Qt's offscreen platform and with a temporary
 * data folder, and watches the folder and the process from outside.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program: it starts, writes its settings into PANIC_DATA_DIR and keeps running.
TEST(SondrelProcess, StartsAndWritesItsSettings) {
    QTemporaryDir dir;
    QProcess sondrel;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PANIC_DATA_DIR"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    sondrel.setProcessEnvironment(env);
    sondrel.start(QStringLiteral(SONDREL_PATH), {QStringLiteral("--first"), QStringLiteral("ñ")});
    ASSERT_TRUE(sondrel.waitForStarted(5000));

    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    const QString sound = dir.filePath(QStringLiteral("sound_v2_triple.wav"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(settings) && QFile::exists(sound); }, 10000));
    // Both files can exist although the program fails right after writing them. This pause gives
    // it time to do so and runs the event loop, in which QProcess notices an exit.
    QTest::qWait(300);
    EXPECT_EQ(sondrel.state(), QProcess::Running) << sondrel.readAllStandardError().toStdString();
    sondrel.kill();
    sondrel.waitForFinished(5000);
}
