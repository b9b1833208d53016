#include "desktop_tools.h"
#include "scenario_steps.h"
#include "windowed_device.h"
#include "x_display.h"

#include "security/facility_code.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using nlohmann::ordered_json;
using velmora::test::Loudness;
using velmora::test::Recording;
using velmora::test::SinkReading;

namespace {

// Goes into the settings as 60 / 100.0 = 0.6 and is expected back from the sink as 60. It must
// differ from kUserPercent, so that a reading tells whose level is in force.
constexpr int kAlarmPercent = 60;
constexpr int kUserPercent = 35;
// A null sink that plays nothing records exact zeros; the alarm is orders of magnitude above.
constexpr double kSilentRms = 1e-4;
// A hundred times kSilentRms, so a recording that falls between the two limits passes neither
// check.
constexpr double kSoundingRms = 1e-2;

// Returns false if the file cannot be opened or nothing is written. QFile closes on return, so the
// settings are on disk before the caller starts the device.
bool writeSettings(const QString& dir, const QString& code) {
    // The name is what the test later looks for in the raiser's peer events, so the two texts must
    // stay equal.
    const ordered_json settings{{"name", "Front desk PC"},    {"location", "Reception"},
                                {"code", code.toStdString()}, {"port", 47474},
                                {"language", "en"},           {"volume", kAlarmPercent / 100.0}};
    QFile file(QDir(dir).filePath(QStringLiteral("settings.json")));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray::fromStdString(settings.dump())) > 0;
}

// All conditions must hold at the same moment. On a 1280x800 screen the window has to sit at 0,0
// with exactly that size. Readings that fail count as not taken over, which lets callers poll
// this.
bool takenOver(quint32 window, const QSize& screen) {
    const QByteArray state = netWmStateOf(window);
    const auto geometry = geometryOf(window);
    return state.contains("_NET_WM_STATE_FULLSCREEN") && state.contains("_NET_WM_STATE_ABOVE") &&
           isActiveWindow(window) && geometry && *geometry == QRect(QPoint(0, 0), screen);
}

// A sink that cannot be read counts as a mismatch.
bool sinkIs(const SinkReading& expected) {
    const auto sink = velmora::test::readSink();
    return sink && sink->percent == expected.percent && sink->muted == expected.muted;
}

std::optional<Loudness> record(const QString& path, int ms) {
    {
        // The inner scope destroys the recording before its file is measured below.
        Recording recording(path);
        velmora::test::pumpEvents(ms);
    }
    return velmora::test::loudnessOf(path, 0.05);
}

// Screenshots for people, only when asked for: VELMORA_SCREENSHOTS names a folder.
void screenshot(const char* name) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(saveScreenshot(QDir(folder).filePath(QString::fromLatin1(name))));
    }
}

// For failure messages: a geometry that cannot be read is printed as 0,0 0x0.
std::string describe(quint32 window) {
    const auto geometry = geometryOf(window).value_or(QRect());
    return netWmStateOf(window).toStdString() + " at " + std::to_string(geometry.x()) + "," +
           std::to_string(geometry.y()) + " " + std::to_string(geometry.width()) + "x" +
           std::to_string(geometry.height());
}

} // namespace

// A headless device raises; a windowed device of the same facility in another namespace covers
// the screen and sounds; the raiser's clear gives the window, the speaker and its level back.
TEST(WholeRoad, HeadlessRaiseTakesOverTheWindowedDeviceAndItsClearGivesEverythingBack) {
    MESH_LAB_OR_SKIP(lab, 2);
    const auto screen = screenSize();
    ASSERT_TRUE(screen && velmora::test::readSink())
        << "needs an X display and the alarm_sink: run under desktop_session.sh";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Starting muted at 35 makes the alarm change both level and mute, and makes the clear restore
    // both.
    const SinkReading user{kUserPercent, true};
    velmora::test::setSink(user.percent, user.muted);

    const QString code = velmora::newFacilityCode();
    const QString windowedData = work.filePath(QStringLiteral("windowed"));
    // Both devices get the same code, which puts them in one facility; the settings must exist
    // before the windowed device is started.
    ASSERT_TRUE(QDir().mkpath(windowedData) && writeSettings(windowedData, code));
    WindowedDevice windowed(lab.net().deviceNamespace(1), windowedData);
    // Its window shows once its first screen is laid out, its mesh listening by then.
    std::optional<quint32> window;
    // Takes the first managed window as the device's, so no other managed window may be open on
    // this display.
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] {
            window = firstManagedWindow();
            return window.has_value();
        },
        15000))
        << utf8(windowed.output());
    HeadlessDevice& raiser =
        lab.launch(0, DeviceSetup{QStringLiteral("Ana"), QStringLiteral("Room 1"), code});
    ASSERT_TRUE(raiser.waitStarted()) << raiser.transcript();
    auto windowedOnline = [](const ordered_json& line) {
        return textOf(line, "event") == "peer" && textOf(line, "name") == "Front desk PC" &&
               flagOf(line, "online");
    };
    const auto peer = raiser.waitFor(windowedOnline, 10000);
    ASSERT_TRUE(peer) << raiser.transcript() << utf8(windowed.output());
    velmora::test::pumpEvents(300); // the peer drawn in its list
    const QByteArray stateBefore = netWmStateOf(*window);
    const auto geometryBefore = geometryOf(*window);
    ASSERT_TRUE(geometryBefore);
    // Without this check, a window that already covered the screen would satisfy the later wait
    // with no alarm at all.
    ASSERT_FALSE(takenOver(*window, *screen)) << describe(*window);
    screenshot("road_before.png");

    // Taken before the raise, so the wait for the ack starts from here and cannot miss one printed
    // close to the reply.
    const size_t mark = raiser.lineCount();
    const DeviceLine raised = raiser.command(QStringLiteral("raise"));
    const std::string alarmId = textOf(raised.json, "id");
    ASSERT_FALSE(alarmId.empty()) << raised.json.dump();
    const std::string windowedId = textOf(peer->json, "id");
    // The ack has to name both this alarm and the windowed peer; another device's ack would not
    // do.
    EXPECT_TRUE(raiser.waitFor(
        [&](const ordered_json& line) {
            return textOf(line, "event") == "ack" && textOf(line, "alarm") == alarmId &&
                   textOf(line, "device") == windowedId;
        },
        5000, mark))
        << raiser.transcript();
    EXPECT_TRUE(velmora::test::waitUntil([&] { return takenOver(*window, *screen); }, 5000))
        << describe(*window);
    // Counted from the reply's time stamp; polling and the runs of the X tools are included, so
    // the figure is an upper estimate.
    report("raise reply -> screen taken over (polled)", millis(testClockNs() - raised.atNs));
    // Checked once, without polling: by the time the window is seen covering the screen, the sink
    // must already be at 60 and unmuted.
    EXPECT_TRUE(sinkIs({kAlarmPercent, false}));
    velmora::test::pumpEvents(300); // past the sound's start
    const auto sounding = record(work.filePath(QStringLiteral("sounding.wav")), 900);
    screenshot("road_during.png");
    ASSERT_TRUE(sounding);
    EXPECT_GT(sounding->seconds, 0.5);
    EXPECT_GT(sounding->rms, kSoundingRms);
    std::printf("[ e2e      ] alarm RMS at %d %%: %.4f\n", kAlarmPercent, sounding->rms);

    expectReply(raiser, QStringLiteral("clear ") + QString::fromStdString(alarmId));
    // The state is compared as xprop's whole text, so even another order of the same atoms would
    // keep this waiting.
    EXPECT_TRUE(velmora::test::waitUntil(
        [&] {
            return netWmStateOf(*window) == stateBefore && geometryOf(*window) == geometryBefore;
        },
        5000))
        << describe(*window) << " instead of " << stateBefore.toStdString();
    EXPECT_TRUE(velmora::test::waitUntil([&] { return sinkIs(user); }, 3000));
    // Heard through an unmuted sink, the speaker stays silent: the sound has stopped.
    velmora::test::setSink(user.percent, false);
    const auto after = record(work.filePath(QStringLiteral("after.wav")), 600);
    screenshot("road_after.png");
    ASSERT_TRUE(after);
    EXPECT_GT(after->seconds, 0.3);
    EXPECT_LT(after->rms, kSilentRms);
    // The windowed device must survive the whole alarm, not just let go of the screen.
    EXPECT_TRUE(windowed.running()) << utf8(windowed.output());
    EXPECT_EQ(raiser.endInputAndWait(), 0) << raiser.transcript();
}

// The same road while a neighbour without the facility code floods the windowed device with
// random bytes, envelopes of another facility and deep nesting: the window, on the same thread
// as the mesh, still takes over the screen as without the flood, and nobody loses a peer.
TEST(WholeRoad, AFloodOnTheWindowedDeviceDelaysNeitherTheAlarmNorItsWindow) {
    MESH_LAB_OR_SKIP(lab, 3);
    const auto screen = screenSize();
    ASSERT_TRUE(screen && velmora::test::readSink())
        << "needs an X display and the alarm_sink: run under desktop_session.sh";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString code = velmora::newFacilityCode();
    const QString windowedData = work.filePath(QStringLiteral("windowed"));
    ASSERT_TRUE(QDir().mkpath(windowedData) && writeSettings(windowedData, code));
    WindowedDevice windowed(lab.net().deviceNamespace(1), windowedData);
    std::optional<quint32> window;
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] {
            window = firstManagedWindow();
            return window.has_value();
        },
        15000))
        << utf8(windowed.output());
    HeadlessDevice& raiser =
        lab.launch(0, DeviceSetup{QStringLiteral("Ana"), QStringLiteral("Room 1"), code});
    ASSERT_TRUE(raiser.waitStarted()) << raiser.transcript();
    ASSERT_TRUE(raiser.waitFor(
        [](const ordered_json& line) {
            return textOf(line, "event") == "peer" && flagOf(line, "online") &&
                   textOf(line, "name") == "Front desk PC";
        },
        10000))
        << raiser.transcript();
    velmora::test::pumpEvents(300);
    ASSERT_FALSE(takenOver(*window, *screen)) << describe(*window);

    QProcess flood;
    flood.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), lab.net().deviceNamespace(2),
                 QStringLiteral(MESH_FLOOD_PATH), QStringLiteral("--to"), NetnsLab::address(1),
                 QStringLiteral("--kinds"), QStringLiteral("junk,foreign,nested"),
                 QStringLiteral("--rate"), QStringLiteral("10000"), QStringLiteral("--seconds"),
                 QStringLiteral("4")});
    ASSERT_TRUE(flood.waitForStarted(5000));
    const auto before = lab.net().udpCounters(1);
    velmora::test::pumpEvents(1000);
    const size_t mark = raiser.lineCount();
    const DeviceLine raised = raiser.command(QStringLiteral("raise"));
    const std::string alarmId = textOf(raised.json, "id");
    ASSERT_FALSE(alarmId.empty()) << raised.json.dump();
    // Generous for a loaded machine: without the flood about 25 ms, before the queue was paced
    // by its fill and junk refused cheaply about a second.
    EXPECT_TRUE(velmora::test::waitUntil([&] { return takenOver(*window, *screen); }, 1000))
        << describe(*window);
    report("during a flood: raise reply -> screen taken over (polled)",
           millis(testClockNs() - raised.atNs));
    ASSERT_TRUE(flood.waitForFinished(15000));
    std::printf("[ e2e      ] %s\n", flood.readAllStandardOutput().trimmed().constData());
    const auto after = lab.net().udpCounters(1);
    const qint64 taken = after.received - before.received;
    const qint64 dropped = after.bufferDrops - before.bufferDrops;
    EXPECT_GT(taken, 10000);
    EXPECT_LT(dropped * 10, taken + dropped) << dropped << " of " << taken + dropped << " dropped";
    EXPECT_TRUE(staysQuiet(
        raiser,
        [](const ordered_json& line) {
            return textOf(line, "event") == "peer" && !flagOf(line, "online");
        },
        mark, 0));

    expectReply(raiser, QStringLiteral("clear ") + QString::fromStdString(alarmId));
    EXPECT_TRUE(velmora::test::waitUntil([&] { return !takenOver(*window, *screen); }, 5000))
        << describe(*window);
    EXPECT_TRUE(windowed.running()) << utf8(windowed.output());
    EXPECT_EQ(raiser.endInputAndWait(), 0) << raiser.transcript();
}
