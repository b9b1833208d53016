/*
 * Runs the app's start-up against temporary data folders and checks what it leaves on disk and on
 * screen. A Start links an app-side and a host-side messenger, runs appMain with a callback that
 * builds the QML root in a MainWindow, and keeps the result in shown. The tests then find the
 * settings object, loader and items by searching the window's children. The folder reaches the app
 * through an environment variable, which is shared by the whole process, so two starts must not
 * overlap.
 */
#include "app_main.h"
#include "file_bytes.h"
#include "host_channel_handler.h"
#include "main_window.h"
#include "recording_services.h"
#include "window_quit.h"

#include "run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "settings/settings.h"
#include "ui/root_view.h"
#include "update/app_update.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// Members are built from top to bottom and destroyed in reverse. quit takes window, and handler
// takes hostEnd, platform and quit, so these must stay declared above the members that use them.
struct Start {
    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    MainWindow window;
    WindowQuit quit{window};
    test::RecordingServices platform;
    HostChannelHandler handler{hostEnd, {platform, platform, platform, platform, quit}};
    bool shown = false;

    // The two ends are linked before appMain runs, so calls made during the start already have a
    // way to the handler.
    explicit Start(const QString& dataDir) {
        BinaryMessenger::link(appEnd, hostEnd);
        qputenv("PANIC_DATA_DIR", dataDir.toUtf8());
        shown = runTask(appMain({}, appEnd, window, [this](AppServices& services) {
            return showRoot(
                window, services.settings, services.mesh, services.preview, [] {},
                &services.update);
        }));
        // Cleared once the start is over, so a later test in this process does not pick up this
        // folder.
        qunsetenv("PANIC_DATA_DIR");
    }
    // The screens ask the host a few things as they open; their answers come in before the
    // window goes, so no call is left waiting for good.
    ~Start() { QTest::qWait(50); }

    // A missing item gives an empty string, so a comparison with real text fails instead of
    // crashing on null.
    QString text(const char* objectName) const {
        const auto* item = window.findChild<QObject*>(QString::fromLatin1(objectName));
        return item ? item->property("text").toString() : QString();
    }
    // The file of the screen the root shows as its home.
    QString home() const {
        const auto* loader = window.findChild<QObject*>(QStringLiteral("home"));
        return loader ? loader->property("source").toUrl().fileName() : QString();
    }
    QString deviceId() const {
        const auto* settings = window.findChild<Settings*>();
        return settings ? settings->deviceId() : QString();
    }
};

} // namespace

TEST(AppStart, FirstStartWritesADeviceIdAndTheRootAsksForSetUp) {
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
    QString deviceId;
    {
        Start start(dir.path());
        ASSERT_TRUE(start.shown);
        const auto json = nlohmann::json::parse(readFileBytes(settingsPath).toStdString());
        deviceId = QString::fromStdString(json.at("deviceId").get<std::string>());
        EXPECT_EQ(deviceId.size(), 16);
        EXPECT_EQ(start.deviceId(), deviceId);
        EXPECT_EQ(start.home(), QStringLiteral("SettingsScreen.qml"));
    }
    // Taken after the first app is torn down. The second start must leave exactly these bytes,
    // which rules out a new id as well as a rewrite that changes the layout.
    const QByteArray first = readFileBytes(settingsPath);
    {
        Start again(dir.path());
        ASSERT_TRUE(again.shown);
        EXPECT_EQ(again.deviceId(), deviceId);
    }
    EXPECT_EQ(readFileBytes(settingsPath), first);
}

TEST(AppStart, ConfiguredDeviceOpensOnTheHomeScreen) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // With name, location and code filled in, the root opens on the home screen, unlike the fresh
    // folder of the test above.
    f.write(R"({"deviceId":"00112233aabbccdd","name":"Ana","location":"Room 12",)"
            R"("code":"7K3MQ9X2HB4TD8RW6PZN","language":"en"})");
    f.close();
    Start start(dir.path());
    ASSERT_TRUE(start.shown);
    EXPECT_EQ(start.deviceId(), QStringLiteral("00112233aabbccdd"));
    EXPECT_EQ(start.home(), QStringLiteral("HomeScreen.qml"));
    EXPECT_EQ(start.text("deviceLine"), QStringLiteral("Ana · Room 12"));

    // The home screen offers the app's own updates.
    const auto* update = start.window.findChild<AppUpdate*>();
    ASSERT_NE(update, nullptr);
    const auto* home = start.window.findChild<QObject*>(QStringLiteral("home"));
    ASSERT_NE(home, nullptr);
    // The loader's item is the screen it created. The check below compares pointers: the screen
    // must hold the same AppUpdate that lives under the window, not a second one.
    const auto* screen = home->property("item").value<QObject*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->property("appUpdate").value<QObject*>(), update);
}

TEST(AppStart, ChosenSoundIsRenderedAtStartAndOnEveryChange) {
    QTemporaryDir dir;
    Start start(dir.path());
    ASSERT_TRUE(start.shown);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sound_v2_triple.wav"))));

    auto* settings = start.window.findChild<Settings*>();
    ASSERT_NE(settings, nullptr);
    SettingsChange change;
    change.soundId = QStringLiteral("hilo");
    // An empty result means the change was accepted; a value would be the error.
    ASSERT_FALSE(runTask(settings->update(change)).has_value());
    // The file may appear after update() has returned, so the test polls for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(dir.filePath(QStringLiteral("sound_v2_hilo.wav"))); }, 2000));
}

TEST(AppStart, UnwritableDataFolderStillOpensTheWindow) {
    QTemporaryDir dir;
    // A plain file stands where a parent folder would be needed, so blocker/Sondrel cannot be
    // created whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Start start(dir.filePath(QStringLiteral("blocker/Sondrel")));
    EXPECT_TRUE(start.shown);
    // The id exists in memory although it could not be saved.
    EXPECT_EQ(start.deviceId().size(), 16);
    EXPECT_EQ(start.home(), QStringLiteral("SettingsScreen.qml"));
}
