#include "app_main.h"
#include "desktop_tools.h"
#include "health/self_test.h"
#include "host_channel_handler.h"
#include "pulse_endpoint_volume.h"
#include "recording_services.h"
#include "run_task.h"
#include "sound_effect_loop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// The whole app over the real sound loop and speaker; the window, autostart and quit recorded.
struct Device {
    QTemporaryDir data;
    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    RecordingServices recorded;
    SoundEffectLoop sound;
    PulseEndpointVolume volume;
    HostChannelHandler handler{hostEnd, {sound, volume, recorded, recorded, recorded}};
    QObject owner;
    SelfTest* selfTest = nullptr;

    // A steady siren, so that any stretch of the recording has the file's loudness.
    explicit Device(double volumeSetting) {
        handler.setProbeAbilities({true, true, true, {}});
        QFile settings(data.filePath(QStringLiteral("settings.json")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(QByteArray::fromStdString(
                nlohmann::ordered_json{{"soundId", "wail"}, {"volume", volumeSetting}}.dump()));
        settings.close();
        BinaryMessenger::link(appEnd, hostEnd);
        qputenv("PANIC_DATA_DIR", data.path().toUtf8());
        runTask(appMain({}, appEnd, owner, [this](AppServices& services) {
            selfTest = &services.selfTest;
            return true;
        }));
        qunsetenv("PANIC_DATA_DIR");
    }
    QString soundFile() const { return data.filePath(QStringLiteral("sound_v2_wail.wav")); }
};

} // namespace

// The test sounds the chosen sound at the set volume, takes the screen over and gives both
// back as they were, the user's muted 35 % included; the record says so.
TEST(SelfTestSound, IsHeardAtTheSetVolumeAndTheUsersSpeakerComesBack) {
    ASSERT_TRUE(readSink()) << "no PulseAudio server with alarm_sink: run under "
                               "netns_desktop_session.sh";
    setSink(35, true);
    Device device(0.8);
    ASSERT_NE(device.selfTest, nullptr);
    const auto file = loudnessOf(device.soundFile(), 0.0);
    ASSERT_TRUE(file);

    QTemporaryDir dir;
    const QString heard = dir.filePath(QStringLiteral("heard.wav"));
    ASSERT_EQ(device.selfTest->start(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return device.selfTest->showing(); }, 2000));
    pumpEvents(500); // past the start, into the steady sound
    std::optional<SinkReading> during;
    {
        Recording recording(heard);
        pumpEvents(1500);
        during = readSink();
    }
    ASSERT_TRUE(waitUntil([&] { return !device.selfTest->running(); }, 4000));

    ASSERT_TRUE(during);
    EXPECT_EQ(during->percent, 80);
    EXPECT_FALSE(during->muted);
    const auto loudness = loudnessOf(heard, 0.05);
    ASSERT_TRUE(loudness);
    ASSERT_GT(loudness->seconds, 1.0);
    const double expected = file->rms * std::pow(0.8, 3.0);
    EXPECT_NEAR(loudness->rms, expected, expected * 0.15);

    const auto after = readSink();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->percent, 35);
    EXPECT_TRUE(after->muted);
    // The window as at an alarm: form saved, taken over, given back.
    const std::vector<std::string>& log = device.recorded.log;
    const auto saved = std::find(log.begin(), log.end(), "saveForm");
    EXPECT_NE(saved, log.end());
    EXPECT_NE(std::find(saved, log.end(), "giveBack"), log.end());
    ASSERT_TRUE(device.selfTest->last());
    EXPECT_TRUE(device.selfTest->last()->sound);
    EXPECT_TRUE(device.selfTest->last()->screen);
    EXPECT_TRUE(device.selfTest->last()->restored);
}
