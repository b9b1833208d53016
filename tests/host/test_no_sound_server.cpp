/*
 * Checks that an alarm without a reachable sound server plays nothing, yet still drives the window
 * steps and answers its calls. The single test runs twice: the parent sets the real sink and
 * starts its own binary with a mark and a dead server address in the environment, and the child,
 * seeing the mark, does the actual checks. The parent then judges the child by its exit code and
 * output, and reads the sink again.
 */
#include "desktop_tools.h"
#include "host_dispatch.h"
#include "pulse_endpoint_volume.h"
#include "recording_services.h"
#include "sound_effect_loop.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QProcess>

using namespace velmora;
using namespace velmora::test;

namespace {

const char* const kChildMark = "VELMORA_TEST_NO_SOUND_SERVER";

// Qt's audio backend meets the sound server once per process, so the case without one runs in
// a child of this binary whose server address leads nowhere.
TEST(NoSoundServer, AlarmPlaysNothingAndStillTakesOver) {
    if (qEnvironmentVariableIsSet(kChildMark)) {
        EXPECT_TRUE(QMediaDevices::audioOutputs().isEmpty());
        RecordingServices recorded;
        SoundEffectLoop sound;
        PulseEndpointVolume volume;
        HostDispatch dispatch({sound, volume, recorded, recorded, recorded});
        int replies = 0;
        const auto count = [&replies](std::optional<EncodableValue> value) {
            // Counts only replies that carry a value which is null; an empty optional adds
            // nothing.
            replies += value && value->isNull();
        };
        dispatch.handle("alarmStart",
                        EncodableMap{{"soundPath", "/nonexistent/alarm.wav"}, {"volume", 0.5}},
                        count);
        pumpEvents(200);
        dispatch.handle("previewStart",
                        EncodableMap{{"soundPath", "/nonexistent/alarm.wav"}, {"volume", 0.5}},
                        count);
        dispatch.handle("alarmStop", {}, count);
        EXPECT_EQ(replies, 3);
        // The preview adds no entry: the first two come from alarmStart, the last from alarmStop.
        EXPECT_EQ(recorded.log, (std::vector<std::string>{"saveForm", "takeOver", "giveBack"}));
        return;
    }
    setSink(40, true);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(kChildMark), QStringLiteral("1"));
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:/nonexistent/velmora/pulse/native"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=NoSoundServer.*")});
    ASSERT_TRUE(child.waitForFinished(20000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // An exit code of 0 would also come from a filter that matches no test, so the summary line
    // has to show that one ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    // The session's own speaker was out of reach and stays as it was.
    const auto sink = readSink();
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->percent, 40);
    EXPECT_TRUE(sink->muted);
}

} // namespace
