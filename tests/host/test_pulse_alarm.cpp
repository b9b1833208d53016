/*
 * Plays alarms through a real PulseAudio sink and checks both its volume and the sound that comes
 * out. Each fixture test sets the sink to a user's state, sends method calls through the
 * dispatcher, then reads the sink back or records it into a temporary file and measures the
 * loudness. The window, autostart and quit side is only recorded. The tests share one sink, so
 * each sets its own starting state before building a host, and the alarm must be stopped before
 * the user's volume is expected back.
 */
#include "desktop_tools.h"
#include "host_dispatch.h"
#include "pulse_endpoint_volume.h"
#include "recording_services.h"
#include "sound_effect_loop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr double kFileAmplitude = 0.5;
// The RMS of a sine is its amplitude divided by the square root of two: 0.5 gives about 0.354.
const double kFileRms = kFileAmplitude / std::sqrt(2.0);

// The real sound loop and speaker; the window, autostart and quit recorded.
struct PulseHost {
    RecordingServices recorded;
    SoundEffectLoop sound;
    PulseEndpointVolume volume;
    // Declared last because its initialiser uses the members above, which must be constructed
    // first.
    HostDispatch dispatch{{sound, volume, recorded, recorded, recorded}};

    void call(const std::string& method, EncodableValue arguments = {}) {
        dispatch.handle(method, arguments, [](std::optional<EncodableValue>) {});
    }
    void alarmStart(const QString& path, EncodableValue volumeValue) {
        call("alarmStart", EncodableMap{{"soundPath", path.toStdString()},
                                        {"volume", std::move(volumeValue)},
                                        {"title", "ALARM"},
                                        {"body", "from Ana"}});
    }
};

class PulseAlarm : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so a missing sink is reported as
    // such and not as wrong volumes.
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        ASSERT_TRUE(readSink()) << "no PulseAudio server with alarm_sink: run under "
                                   "desktop_session.sh";
        _wav = _dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(writeSineWav(_wav, kFileAmplitude, 1.0));
    }

    QTemporaryDir _dir;
    QString _wav;
};

struct VolumeCase {
    const char* name;
    int userPercent;
    bool userMuted;
    // Holds an encoded value rather than a double so that a row can send an integer.
    EncodableValue volume;
    int alarmPercent;
};

class AlarmVolume : public PulseAlarm, public ::testing::WithParamInterface<VolumeCase> {};

// The sink is read right after each call with no event loop in between, so the change must have
// reached the server when the call returns.
TEST_P(AlarmVolume, IsSetUnmutedAndTheUsersComesBack) {
    const VolumeCase& c = GetParam();
    setSink(c.userPercent, c.userMuted);
    PulseHost host;
    host.alarmStart(_wav, c.volume);
    const auto during = readSink();
    ASSERT_TRUE(during);
    EXPECT_EQ(during->percent, c.alarmPercent);
    EXPECT_FALSE(during->muted);
    host.call("alarmStop");
    const auto after = readSink();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->percent, c.userPercent);
    EXPECT_EQ(after->muted, c.userMuted);
}

// A volume of 0.3 is taken as 30 percent, while 0.2, which is below the range, and the integer 1
// both give 100.
INSTANTIATE_TEST_SUITE_P(Table, AlarmVolume,
                         ::testing::Values(VolumeCase{"mutedAt40", 40, true, 0.3, 30},
                                           VolumeCase{"belowRangeIsFull", 40, true, 0.2, 100},
                                           VolumeCase{"integerIsFull", 55, false, std::int64_t{1},
                                                      100},
                                           VolumeCase{"fullToPart", 100, false, 0.6, 60},
                                           VolumeCase{"silentAndMuted", 0, true, 1.0, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sink goes 40 muted, 30, 70, 50, 90 muted, and the stop has to bring back 40 muted, not the
// 70 that the second alarm found.
TEST_F(PulseAlarm, UserChangesDuringTheAlarmAreUndone) {
    setSink(40, true);
    PulseHost host;
    host.alarmStart(_wav, 0.3);
    setSink(70, false);
    host.alarmStart(_wav, 0.5); // a second alarm keeps the volume saved by the first
    setSink(90, true);
    host.call("alarmStop");
    const auto after = readSink();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->percent, 40);
    EXPECT_TRUE(after->muted);
}

// Stopping the preview must neither restore the user's 40 percent nor leave the preview's 0.8 on
// the sink; the alarm's 30 lasts until the alarm's own stop.
TEST_F(PulseAlarm, PreviewStopDuringAnAlarmKeepsItsVolume) {
    setSink(40, false);
    PulseHost host;
    host.call("previewStart", EncodableMap{{"soundPath", _wav.toStdString()}, {"volume", 0.8}});
    host.alarmStart(_wav, 0.3);
    host.call("previewStop");
    ASSERT_TRUE(readSink());
    EXPECT_EQ(readSink()->percent, 30);
    host.call("alarmStop");
    EXPECT_EQ(readSink()->percent, 40);
}

struct LevelCase {
    const char* name;
    double volume;
};

class RecordedLevel : public PulseAlarm, public ::testing::WithParamInterface<LevelCase> {};

// The sink scales samples by the cube of its volume: the alarm is heard at exactly the level
// that the chosen volume gives, and not at all once stopped.
TEST_P(RecordedLevel, FollowsTheSinkCurveAndEndsWithTheAlarm) {
    // Muted at first, so anything heard proves that the alarm unmuted the sink.
    setSink(40, true);
    const QString sounding = _dir.filePath(QStringLiteral("sounding.wav"));
    const QString stopped = _dir.filePath(QStringLiteral("stopped.wav"));
    PulseHost host;
    host.alarmStart(_wav, GetParam().volume);
    pumpEvents(300); // past the start, into the steady loop
    {
        // The block ends the recording before its file is measured.
        Recording recording(sounding);
        pumpEvents(900);
    }
    host.call("alarmStop");
    pumpEvents(100);
    {
        Recording recording(stopped);
        pumpEvents(500);
    }
    // At 0.3 the cube is 0.027, so about 0.354 becomes 0.0095; at 1.0 the file's own level is
    // expected.
    const double expected = kFileRms * std::pow(GetParam().volume, 3.0);
    const auto heard = loudnessOf(sounding, 0.05);
    const auto after = loudnessOf(stopped, 0.05);
    ASSERT_TRUE(heard && after);
    // A recording with almost no samples would say nothing about the level, so its length is
    // checked first.
    ASSERT_GT(heard->seconds, 0.2);
    ASSERT_GT(after->seconds, 0.1);
    EXPECT_NEAR(heard->rms, expected, expected * 0.1);
    EXPECT_LT(after->rms, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedLevel,
                         ::testing::Values(LevelCase{"lowest", 0.3}, LevelCase{"full", 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every alarm of a series sounds, each for as long as it lasts: a short file loops on, and a
// sound started again after a stop is heard again.
TEST_F(PulseAlarm, EveryAlarmOfASeriesLoopsUntilItsStop) {
    setSink(40, true);
    const QString shortTone = _dir.filePath(QStringLiteral("short.wav"));
    ASSERT_TRUE(writeSineWav(shortTone, kFileAmplitude, 0.2));
    PulseHost host;
    for (int alarm = 1; alarm <= 6; ++alarm) {
        SCOPED_TRACE(alarm);
        const QString recorded = _dir.filePath(QStringLiteral("alarm%1.wav").arg(alarm));
        host.alarmStart(shortTone, 1.0);
        // Longer than the 0.2 second file, so a sound that played only once would be over before
        // the recording starts.
        pumpEvents(250);
        {
            Recording recording(recorded);
            pumpEvents(600); // three times the file's length
        }
        host.call("alarmStop");
        pumpEvents(50);
        const auto heard = loudnessOf(recorded, 0.05);
        ASSERT_TRUE(heard);
        ASSERT_GT(heard->seconds, 0.4);
        EXPECT_NEAR(heard->rms, kFileRms, kFileRms * 0.15);
    }
}

struct BadFileCase {
    const char* name;
    QByteArray content; // empty: no file at all
};

class BadSoundFile : public PulseAlarm, public ::testing::WithParamInterface<BadFileCase> {};

// A file that cannot be played costs only the sound: the volume is still set and given back, and
// the window steps run in their usual order.
TEST_P(BadSoundFile, PlaysNothingAndTheRestStillHappens) {
    setSink(40, true);
    const QString path = _dir.filePath(QStringLiteral("bad.wav"));
    if (!GetParam().content.isEmpty()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    const QString recorded = _dir.filePath(QStringLiteral("recorded.wav"));
    PulseHost host;
    host.alarmStart(path, 0.6);
    {
        Recording recording(recorded);
        pumpEvents(600);
    }
    ASSERT_TRUE(readSink());
    EXPECT_EQ(readSink()->percent, 60);
    host.call("alarmStop");
    EXPECT_EQ(host.recorded.log, (std::vector<std::string>{"saveForm", "takeOver", "giveBack"}));
    const auto heard = loudnessOf(recorded, 0.05);
    ASSERT_TRUE(heard);
    ASSERT_GT(heard->seconds, 0.1);
    EXPECT_LT(heard->rms, 1e-4);
    EXPECT_EQ(readSink()->percent, 40);
}

// The last row needs the explicit length of 16 because its bytes include zeros, at which the array
// would otherwise end; it stops right after the name of the fmt chunk.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSoundFile,
    ::testing::Values(BadFileCase{"missing", {}},
                      BadFileCase{"notAWav", QByteArray("this is not a sound file at all")},
                      BadFileCase{"truncatedHeader",
                                  QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16)}),
    [](const auto& info) { return std::string(info.param.name); });

// The three calls together must return within a second, so an unreachable server may not hold up
// the caller.
TEST(PulseEndpointVolume, WithoutAServerReadsNothingAndChangesNothing) {
    const QByteArray old = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/velmora/pulse/native");
    PulseEndpointVolume volume;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(volume.read());
    volume.unmuteAt(0.5f);
    volume.restore({0.4f, true});
    EXPECT_LT(timer.elapsed(), 1000);
    qputenv("PULSE_SERVER", old);
}

} // namespace
