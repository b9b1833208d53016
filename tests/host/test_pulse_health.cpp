/*
 * Checks the sound part of the health check against a real PulseAudio server. pactl changes the
 * sink, the dispatch's healthProbe reads it through PulseEndpointVolume, and soundCheck() turns
 * the answer into health inputs and evaluates them. Both tests change the one shared sink, so they
 * can't run side by side and each sets the level it needs.
 */
#include "desktop_tools.h"
#include "health/health_check.h"
#include "host_dispatch.h"
#include "pulse_endpoint_volume.h"
#include "recording_services.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The real speaker through PulseAudio; everything else recorded.
struct PulseProbe {
    // The dispatch is built from these two members, so they must stay declared above it.
    RecordingServices recorded;
    PulseEndpointVolume volume;
    HostDispatch dispatch{{recorded, volume, recorded, recorded, recorded}};

    // The sound check as the app makes it from the host's answer.
    HealthCheck soundCheck() {
        HealthInputs in;
        dispatch.handle("healthProbe", EncodableMap{{"port", 47474}}, [&](auto value) {
            const EncodableValue* speaker = value ? value->find("speaker") : nullptr;
            // Without a speaker entry the sound input stays unset, and the check is evaluated
            // without it.
            if (!speaker)
                return;
            const auto* present = speaker->find("present");
            const auto* level = speaker->find("volume");
            const auto* muted = speaker->find("muted");
            // A missing device sends present as false with no volume or muted, so each pointer is
            // tested before use: the result is {false, 0.0, false}.
            in.sound =
                SoundOutputLevel{present && *present->get<bool>(),
                                 level ? *level->get<double>() : 0.0, muted && *muted->get<bool>()};
        });
        return evaluateHealth(in, QDateTime::currentDateTimeUtc())[int(HealthId::sound)];
    }
};

bool pactl(const QStringList& arguments) {
    return runTool(QStringLiteral("pactl"), arguments).has_value();
}

} // namespace

// The null sink as the user may leave it: each level gives the sound check its state.
TEST(PulseHealth, TheSinksLevelGivesTheSoundCheckItsState) {
    ASSERT_TRUE(readSink()) << "no PulseAudio server with alarm_sink: run under "
                               "desktop_session.sh";
    struct Case {
        int percent;
        bool muted;
        HealthState state;
        HealthCause cause;
    };
    // Mute counts even at 60 %, and 1 % is already enough to be ok. The last row also fixes the
    // level that the reading after the loop expects.
    const Case cases[] = {
        {60, false, HealthState::ok, HealthCause::none},
        {60, true, HealthState::warning, HealthCause::muted},
        {0, false, HealthState::warning, HealthCause::zeroVolume},
        {1, false, HealthState::ok, HealthCause::none},
    };
    PulseProbe probe;
    for (const Case& c : cases) {
        setSink(c.percent, c.muted);
        const HealthCheck check = probe.soundCheck();
        EXPECT_EQ(check.state, c.state) << c.percent << (c.muted ? " muted" : "");
        EXPECT_EQ(check.cause, c.cause) << c.percent << (c.muted ? " muted" : "");
    }
    // Asking changed nothing.
    const auto after = readSink();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->percent, 1);
    EXPECT_FALSE(after->muted);
}

// With the only sink unloaded there is no output device: a fault, until it is back.
TEST(PulseHealth, ARemovedSinkIsAFault) {
    ASSERT_TRUE(readSink()) << "no PulseAudio server with alarm_sink";
    // The same probe is used before and after the reload, so it must notice the sink going and
    // coming back.
    PulseProbe probe;
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    const HealthCheck missing = probe.soundCheck();
    EXPECT_EQ(missing.state, HealthState::fault);
    EXPECT_EQ(missing.cause, HealthCause::missing);
    // Loaded again under the same name, because the sink helpers and the other test look for
    // alarm_sink.
    ASSERT_TRUE(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=alarm_sink")}));
    ASSERT_TRUE(pactl({QStringLiteral("set-default-sink"), QStringLiteral("alarm_sink")}));
    // Sets a known level, so that the ok doesn't hang on what the new sink starts with.
    setSink(50, false);
    EXPECT_EQ(probe.soundCheck().state, HealthState::ok);
}
