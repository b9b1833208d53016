/*
 * Drives HostDispatch through its named calls, with recording services in place of the platform,
 * and checks what it asks of them and in which order. run() passes one call on and writes the
 * reply into the log the services also write to, so a single list shows replies and service calls
 * in sequence. Table scenarios compare that log, the final state and the speaker, each with a
 * fresh dispatch. The tests after the table cover what calls alone can't set up, such as a level
 * changed behind the dispatch's back, and read healthProbe answers as text.
 */
#include "host_dispatch.h"
#include "recording_services.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace velmora;
using velmora::test::RecordingServices;

namespace {

// Arguments written as {} in the table are an empty value: a call that carries none.
struct Call {
    std::string method;
    EncodableValue arguments;
};

// No value at all and a null value are different answers: the first means the method isn't served,
// the second that it was served and has nothing to tell. The empty optional must be tested first,
// before the value is looked into.
std::string replyText(const std::optional<EncodableValue>& value) {
    if (!value)
        return "reply notImplemented";
    if (value->isNull())
        return "reply null";
    if (const bool* b = value->get<bool>())
        return *b ? "reply true" : "reply false";
    return "reply other";
}

// The reply has to come before handle() returns: the callback holds a reference to the local
// counter, and the count is checked straight after. Logging the reply beside the service calls
// also pins its place among them, for example that an alarm is answered after takeOver but a quit
// before closeWindow.
void run(HostDispatch& dispatch, RecordingServices& services, const Call& call) {
    int replies = 0;
    dispatch.handle(call.method, call.arguments, [&](std::optional<EncodableValue> value) {
        ++replies;
        services.log.push_back(replyText(value));
    });
    // Catches a call left unanswered as well as one answered twice, and names the method, since a
    // scenario may make several calls.
    EXPECT_EQ(replies, 1) << call.method;
}

// The volume is an EncodableValue rather than a double so that a scenario can send the wrong kind,
// such as the integer 1.
EncodableValue alarm(EncodableValue volume, std::string path = "/d/alarm.wav") {
    return EncodableMap{{"soundPath", std::move(path)},
                        {"volume", std::move(volume)},
                        {"title", "ALARM: Room 12"},
                        {"body", "from Ana"}};
}

// Unlike an alarm, a preview carries no title or body.
EncodableValue preview(EncodableValue volume, std::string path = "/d/preview.wav") {
    return EncodableMap{{"soundPath", std::move(path)}, {"volume", std::move(volume)}};
}

// Filled by position in the table, so the order of the fields matters. The last two may be left
// out: a scenario that ends with the user's level given back relies on the default speaker, and
// one without a device must write {} for the speaker to reach the flag.
struct Scenario {
    const char* name;
    std::vector<Call> calls;
    std::vector<std::string> log;
    // The state after the last call; the states in between show only through the log.
    HostState state;
    // The speaker afterwards; the user's starts at 40 % and muted.
    VolumeLevel speaker{0.4f, true};
    bool deviceMissing = false;
};

class Dispatch : public ::testing::TestWithParam<Scenario> {};

TEST_P(Dispatch, DrivesTheServicesInOrder) {
    const Scenario& s = GetParam();
    RecordingServices services;
    // An empty speaker is how the recording services play a computer without an output device. It
    // is emptied before the first call, so even the first read finds none.
    if (s.deviceMissing)
        services.speaker.reset();
    HostDispatch dispatch(services.services());
    for (const Call& call : s.calls)
        run(dispatch, services, call);
    EXPECT_EQ(services.log, s.log);
    EXPECT_EQ(dispatch.state(), s.state);
    // Without a device there is no level to compare, and the log alone shows that no volume was
    // set or restored.
    if (!s.deviceMissing) {
        ASSERT_TRUE(services.speaker);
        // Compared as percent text, because a volume sent as the double 0.3 ends up as a float and
        // need not equal another conversion bit for bit.
        EXPECT_EQ(RecordingServices::level(services.speaker->volume),
                  RecordingServices::level(s.speaker.volume));
        EXPECT_EQ(services.speaker->muted, s.speaker.muted);
    }
}

using Log = std::vector<std::string>;

// What a first alarm at 0.3 logs. The read must come before unmuteAt, which overwrites the user's
// level: read afterwards, the level saved for the stop would be the alarm's own 30 %.
const Log kAlarmAt30 = {"read",     "unmuteAt 30%", "play /d/alarm.wav",
                        "saveForm", "takeOver",     "reply null"};
// The stop that matches it: sound off first, then the user's 40 % and mute, then the window's
// form.
const Log kStopAfterAlarm = {"stop", "restore 40% muted", "giveBack", "reply null"};

// Strings the parts together in the order given, so a scenario can name the usual start and stop
// and spell out only what lies between.
Log joined(std::initializer_list<Log> parts) {
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Volumes from 0.3 to 1.0 are used as sent: 0.3 gives 30 %, while 0.2, 1.5, the integer 1 or no
// arguments give 100 %. A second alarm while one sounds neither reads nor saves the form again, so
// the stop still restores the first values. Silencing restores the volume but keeps the screen; an
// alarm after it therefore reads the level anew, yet logs no saveForm. Previews share the saved
// volume with alarms and are ignored during one, even when it is silenced. Names become test
// names, so they must be unique and use letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
        Scenario{"alarmAtLowestVolume",
                 {{"alarmStart", alarm(0.3)}},
                 kAlarmAt30,
                 HostState::alarm,
                 {0.3f, false}},
        Scenario{
            "alarmBelowRangeIsFull",
            {{"alarmStart", alarm(0.2)}},
            {"read", "unmuteAt 100%", "play /d/alarm.wav", "saveForm", "takeOver", "reply null"},
            HostState::alarm,
            {1.0f, false}},
        Scenario{
            "alarmAboveRangeIsFull",
            {{"alarmStart", alarm(1.5)}},
            {"read", "unmuteAt 100%", "play /d/alarm.wav", "saveForm", "takeOver", "reply null"},
            HostState::alarm,
            {1.0f, false}},
        Scenario{
            "alarmWithIntegerVolumeIsFull",
            {{"alarmStart", alarm(std::int64_t{1})}},
            {"read", "unmuteAt 100%", "play /d/alarm.wav", "saveForm", "takeOver", "reply null"},
            HostState::alarm,
            {1.0f, false}},
        Scenario{"alarmWithoutArguments",
                 {{"alarmStart", {}}},
                 {"read", "unmuteAt 100%", "stop", "saveForm", "takeOver", "reply null"},
                 HostState::alarm,
                 {1.0f, false}},
        Scenario{"alarmThenStopGivesEverythingBack",
                 {{"alarmStart", alarm(0.3)}, {"alarmStop", {}}},
                 joined({kAlarmAt30, kStopAfterAlarm}),
                 HostState::idle},
        Scenario{"secondAlarmKeepsTheFirstSavedVolumeAndForm",
                 {{"alarmStart", alarm(0.3)},
                  {"alarmStart", alarm(0.8, "/d/other.wav")},
                  {"alarmStop", {}}},
                 joined({kAlarmAt30,
                         {"unmuteAt 80%", "play /d/other.wav", "takeOver", "reply null"},
                         kStopAfterAlarm}),
                 HostState::idle},
        Scenario{"silenceKeepsTheScreenUntilTheStop",
                 {{"alarmStart", alarm(0.3)},
                  {"alarmSilence", {}},
                  {"previewStart", preview(0.9)},
                  {"alarmStop", {}}},
                 joined({kAlarmAt30,
                         {"stop", "restore 40% muted", "reply null", "reply null", "stop",
                          "giveBack", "reply null"}}),
                 HostState::idle},
        Scenario{"silencedThenAnotherAlarmSoundsAndTakesOverAgain",
                 {{"alarmStart", alarm(0.3)}, {"alarmSilence", {}}, {"alarmStart", alarm(0.5)}},
                 joined({kAlarmAt30,
                         {"stop", "restore 40% muted", "reply null", "read", "unmuteAt 50%",
                          "play /d/alarm.wav", "takeOver", "reply null"}}),
                 HostState::alarm,
                 {0.5f, false}},
        Scenario{"silenceWithoutAnAlarmDoesNothing",
                 {{"alarmSilence", {}}},
                 {"reply null"},
                 HostState::idle},
        Scenario{"previewThenStop",
                 {{"previewStart", preview(0.5)}, {"previewStop", {}}},
                 {"read", "unmuteAt 50%", "play /d/preview.wav", "reply null", "stop",
                  "restore 40% muted", "reply null"},
                 HostState::idle},
        Scenario{"secondPreviewKeepsTheFirstSavedVolume",
                 {{"previewStart", preview(0.5)},
                  {"previewStart", preview(0.9, "/d/b.wav")},
                  {"previewStop", {}}},
                 {"read", "unmuteAt 50%", "play /d/preview.wav", "reply null", "unmuteAt 90%",
                  "play /d/b.wav", "reply null", "stop", "restore 40% muted", "reply null"},
                 HostState::idle},
        Scenario{"previewWithEmptyPathDoesNothing",
                 {{"previewStart", preview(0.5, "")}},
                 {"reply null"},
                 HostState::idle},
        Scenario{"previewWithoutArgumentsDoesNothing",
                 {{"previewStart", EncodableValue("x")}},
                 {"reply null"},
                 HostState::idle},
        Scenario{"previewStopWhenIdleOnlyStops",
                 {{"previewStop", {}}},
                 {"stop", "reply null"},
                 HostState::idle},
        Scenario{"previewDuringAlarmIsIgnored",
                 {{"alarmStart", alarm(0.3)}, {"previewStart", preview(0.9)}, {"previewStop", {}}},
                 joined({kAlarmAt30, {"reply null", "reply null"}}),
                 HostState::alarm,
                 {0.3f, false}},
        Scenario{
            "previewThenAlarmRestoresTheVolumeFromBeforeThePreview",
            {{"previewStart", preview(0.5)},
             {"alarmStart", alarm(0.3)},
             {"previewStop", {}},
             {"alarmStop", {}}},
            joined({{"read", "unmuteAt 50%", "play /d/preview.wav", "reply null", "unmuteAt 30%",
                     "play /d/alarm.wav", "saveForm", "takeOver", "reply null", "reply null"},
                    kStopAfterAlarm}),
            HostState::idle},
        Scenario{"alarmWithEmptyPathStopsAPreviewAndStillTakesOver",
                 {{"previewStart", preview(0.5)}, {"alarmStart", alarm(0.7, "")}},
                 {"read", "unmuteAt 50%", "play /d/preview.wav", "reply null", "unmuteAt 70%",
                  "stop", "saveForm", "takeOver", "reply null"},
                 HostState::alarm,
                 {0.7f, false}},
        Scenario{"alarmStopWhenIdleGivesNothingBack",
                 {{"alarmStop", {}}},
                 {"stop", "reply null"},
                 HostState::idle},
        Scenario{"secondAlarmStopRestoresOnlyOnce",
                 {{"alarmStart", alarm(0.3)}, {"alarmStop", {}}, {"alarmStop", {}}},
                 joined({kAlarmAt30, kStopAfterAlarm, {"stop", "reply null"}}),
                 HostState::idle},
        Scenario{"alarmStopEndsAPreviewToo",
                 {{"previewStart", preview(0.5)}, {"alarmStop", {}}},
                 {"read", "unmuteAt 50%", "play /d/preview.wav", "reply null", "stop",
                  "restore 40% muted", "reply null"},
                 HostState::idle},
        Scenario{"noDeviceStillPlaysAndTakesOver",
                 {{"alarmStart", alarm(0.3)}, {"alarmStart", alarm(0.5)}, {"alarmStop", {}}},
                 {"read", "play /d/alarm.wav", "saveForm", "takeOver", "reply null", "read",
                  "play /d/alarm.wav", "takeOver", "reply null", "stop", "giveBack", "reply null"},
                 HostState::idle,
                 {},
                 true},
        Scenario{"quitDuringAlarmLeavesTheAlarmVolume",
                 {{"alarmStart", alarm(0.3)}, {"quit", {}}},
                 joined({kAlarmAt30, {"reply null", "closeWindow"}}),
                 HostState::quitting,
                 {0.3f, false}},
        Scenario{"getAutostartAsksTheEntry",
                 {{"getAutostart", {}}},
                 {"exists", "reply false"},
                 HostState::idle},
        Scenario{"setAutostartThenGet",
                 {{"setAutostart", EncodableMap{{"enabled", true}}},
                  {"getAutostart", {}},
                  {"setAutostart", EncodableMap{{"enabled", false}}},
                  {"getAutostart", {}},
                  {"setAutostart", EncodableMap{{"enabled", false}}}},
                 {"set on", "reply null", "exists", "reply true", "set off", "reply null", "exists",
                  "reply false", "set off", "reply null"},
                 HostState::idle},
        Scenario{"setAutostartWithBadArgumentsRemoves",
                 {{"setAutostart", EncodableMap{{"enabled", std::int64_t{1}}}},
                  {"setAutostart", EncodableValue(true)}},
                 {"set off", "reply null", "set off", "reply null"},
                 HostState::idle},
        Scenario{"unservedNamesAreNotImplemented",
                 {{"timeZone", {}},
                  {"takePush", {}},
                  {"AlarmStart", alarm(0.5)},
                  {"alarmStart ", alarm(0.5)},
                  {"quit2", {}},
                  {"", {}},
                  {"wake", {}}},
                 {"reply notImplemented", "reply notImplemented", "reply notImplemented",
                  "reply notImplemented", "reply notImplemented", "reply notImplemented",
                  "reply notImplemented"},
                 HostState::idle}),
    [](const auto& info) { return std::string(info.param.name); });

// The second alarm sets 60 % without saving the 90 % found then, so the stop goes back to the 40 %
// and mute read before the first alarm.
TEST(HostDispatch, UserChangesDuringAnAlarmAreUndone) {
    RecordingServices services;
    HostDispatch dispatch(services.services());
    run(dispatch, services, {"alarmStart", alarm(0.3)});
    // Written straight into the recording service, so no call tells the dispatch of the change.
    services.speaker = VolumeLevel{0.9f, false}; // the user turned it up meanwhile
    run(dispatch, services, {"alarmStart", alarm(0.6)});
    run(dispatch, services, {"alarmStop", {}});
    ASSERT_TRUE(services.speaker);
    EXPECT_EQ(RecordingServices::level(services.speaker->volume), "40%");
    EXPECT_TRUE(services.speaker->muted);
}

// keepScreen() is called before the alarm, while it is silenced and after the stop. Only the
// middle call may log a takeOver, since a silenced alarm still holds the screen.
TEST(HostDispatch, KeepsTheScreenOnlyWhileItIsTheAlarmScreen) {
    RecordingServices services;
    HostDispatch dispatch(services.services());
    dispatch.keepScreen();
    EXPECT_FALSE(dispatch.screenTakenOver());
    run(dispatch, services, {"alarmStart", alarm(0.3)});
    run(dispatch, services, {"alarmSilence", {}});
    EXPECT_TRUE(dispatch.screenTakenOver());
    dispatch.keepScreen();
    run(dispatch, services, {"alarmStop", {}});
    EXPECT_FALSE(dispatch.screenTakenOver());
    dispatch.keepScreen();
    // The lone takeOver after the silence is keepScreen()'s; no reply follows it because it isn't
    // a call from the app.
    EXPECT_EQ(services.log, joined({kAlarmAt30,
                                    {"stop", "restore 40% muted", "reply null", "takeOver", "stop",
                                     "giveBack", "reply null"}}));
}

// The set call answers null whether or not the write worked, so the caller has to read the setting
// back to learn the outcome.
TEST(HostDispatch, AutostartWriteThatFailsIsToldByTheNextRead) {
    RecordingServices services;
    services.autostartWritable = false;
    HostDispatch dispatch(services.services());
    run(dispatch, services, {"setAutostart", EncodableMap{{"enabled", true}}});
    run(dispatch, services, {"getAutostart", {}});
    EXPECT_EQ(services.log, (Log{"set on", "reply null", "exists", "reply false"}));
}

// Quitting is final for the state but doesn't block alarms: one that arrives later still sounds
// and takes the screen, while the state stays quitting instead of turning to alarm.
TEST(HostDispatch, QuitIsAskedOnceAnsweredAndStays) {
    RecordingServices services;
    HostDispatch dispatch(services.services());
    EXPECT_FALSE(dispatch.quitRequested());
    // The arguments make no difference: the log is the same as for the table's quit without any.
    run(dispatch, services, {"quit", EncodableMap{{"now", true}}});
    EXPECT_TRUE(dispatch.quitRequested());
    run(dispatch, services, {"alarmStart", alarm(0.3)});
    EXPECT_TRUE(dispatch.quitRequested());
    EXPECT_EQ(dispatch.state(), HostState::quitting);
    // The reply stands before closeWindow, so the caller has its answer before the window is asked
    // to close.
    EXPECT_EQ(services.log, joined({{"reply null", "closeWindow"}, kAlarmAt30}));
}

} // namespace

namespace {

// The "healthProbe" answer, as "key=value" pieces in their order.
std::string probeText(HostDispatch& dispatch, int port = 47474) {
    // Filled by the callback through a reference, so the probe must answer before handle()
    // returns; without an answer the text stays empty and the comparison fails.
    std::string text;
    dispatch.handle("healthProbe", EncodableMap{{"port", port}}, [&](auto value) {
        // The word template is needed because the callback's parameter is auto, so the compiler
        // can't know yet that is and get are templates.
        if (!value || !value->template is<EncodableMap>()) {
            text = "not a map";
            return;
        }
        // The pieces follow the map's own order, which the expected strings depend on.
        for (const auto& [key, entry] : *value->template get<EncodableMap>()) {
            text += key + "=";
            // An entry that is itself a map is written as name:value pairs after its key, as in
            // "speaker=present:true volume:40% muted:true ".
            if (const auto* speaker = entry.template get<EncodableMap>()) {
                for (const auto& [name, field] : *speaker) {
                    text += name + ":";
                    // Doubles are shown as percent, so 0.4 reads 40%. A field of another kind
                    // leaves just its name, which makes the comparison fail visibly.
                    if (const bool* b = field.template get<bool>())
                        text += *b ? "true " : "false ";
                    else if (const double* d = field.template get<double>())
                        text += RecordingServices::level(float(*d)) + " ";
                }
            } else if (const bool* b = entry.template get<bool>()) {
                text += *b ? "true " : "false ";
            } else if (const auto* s = entry.template get<std::string>()) {
                text += *s + " ";
            }
        }
    });
    return text;
}

} // namespace

// Asks the probe three times: idle, during an alarm at 90 %, and with the device gone.
TEST(HostDispatch, HealthProbeTellsTheUsersLevelAlsoDuringAnAlarm) {
    RecordingServices services;
    HostDispatch dispatch(services.services());
    // The lookup knows a holder for port 47474 alone. Asking for 47475 shows that the port from
    // the arguments reaches it, and that portHolder is left out when nothing is found.
    dispatch.setProbeAbilities({true, true, true, [](int port) {
                                    return port == 47474 ? std::optional<std::string>("nc")
                                                         : std::nullopt;
                                }});
    EXPECT_EQ(
        probeText(dispatch),
        "speaker=present:true volume:40% muted:true autostart=false screen=true portHolder=nc ");
    // The alarm holds the speaker at its own volume; the probe still tells the user's.
    run(dispatch, services, {"alarmStart", alarm(0.9)});
    EXPECT_EQ(probeText(dispatch, 47475),
              "speaker=present:true volume:40% muted:true autostart=false screen=true ");
    // Ends the alarm first, so that no saved level is left to stand in for the missing device's;
    // volume and muted then drop out of the answer.
    run(dispatch, services, {"alarmStop", {}});
    services.speaker.reset();
    EXPECT_EQ(probeText(dispatch),
              "speaker=present:false autostart=false screen=true portHolder=nc ");
}

// With the flags off and no port lookup, the speaker, autostart and portHolder keys are absent
// rather than false or empty, so a reader can tell "not known here" from "no". The screen is still
// told, as false.
TEST(HostDispatch, HealthProbeLeavesOutWhatTheHostDoesNotHave) {
    RecordingServices services;
    HostDispatch dispatch(services.services());
    dispatch.setProbeAbilities({false, false, false, {}});
    EXPECT_EQ(probeText(dispatch), "screen=false ");
    // Nothing of the platform is asked.
    EXPECT_EQ(services.log, std::vector<std::string>{});
}
