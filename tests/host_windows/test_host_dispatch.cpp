/*
 * Drives the dispatch by method name and arguments, with the real window takeover and Run key code
 * but with recorders for the speaker, PlaySound and the quit request. Each case builds its own
 * WindowsHost, sends its calls through call(), then compares the replies, the recorders or the
 * window with the expected state. The PlaySound record is shared by all hosts, so a second host
 * built midway through a case would wipe the calls of the first.
 */
#include "check.h"
#include "host_dispatch.h"
#include "play_sound_loop.h"
#include "recorded_play_sound.h"
#include "run_key_autostart.h"
#include "test_window.h"
#include "window_takeover.h"

#include <optional>
#include <vector>

// The channel's dispatch over the Windows services, with a recording stand-in for the speaker
// (Wine does not set the master volume).

using namespace velmora;
using namespace velmora::test;

namespace {

// Level and mute are plain fields, so a case can change them behind the dispatch as a user would.
// While present is false, reads give nullopt and writes are dropped, but the fields keep their
// last values.
struct Speaker : EndpointVolume {
    float volume = 0.4f;
    bool muted = true;
    bool present = true;

    std::optional<VolumeLevel> read() override {
        return present ? std::optional(VolumeLevel{volume, muted}) : std::nullopt;
    }
    void unmuteAt(float level) override {
        if (!present)
            return;
        muted = false;
        volume = level;
    }
    void restore(const VolumeLevel& level) override {
        if (!present)
            return;
        volume = level.volume;
        muted = level.muted;
    }
};

// Only counts, so the window still exists for later checks and for ~WindowsHost to destroy.
struct CountedQuit : QuitRequest {
    int closes = 0;
    void closeWindow() override { ++closes; }
};

// One main window and the services the Windows host lends the dispatch.
struct WindowsHost {
    // Members are initialised in declaration order: the takeover needs the window handle and the
    // dispatch needs the five services, so window stays first and dispatch last.
    HWND window = createTestWindow();
    win32::PlaySoundLoop sound{&recordPlaySound};
    Speaker speaker;
    win32::WindowTakeover screen{window};
    win32::RunKeyAutostart autostart;
    CountedQuit quit;
    HostDispatch dispatch{HostServices{sound, speaker, screen, autostart, quit}};

    // The record outlives a host; without this, calls from an earlier case or row would be counted
    // here.
    WindowsHost() { recordedPlaySounds().clear(); }
    ~WindowsHost() { DestroyWindow(window); }

    // The reply, or nullopt for "not implemented"; fails when there is not exactly one.
    std::optional<EncodableValue> call(const std::string& method,
                                       const EncodableValue& arguments = EncodableValue()) {
        // A vector tells the outcomes apart: no reply gives size 0, "not implemented" gives size 1
        // holding nullopt. The size is checked as soon as handle returns, so the reply has to come
        // synchronously.
        std::vector<std::optional<EncodableValue>> replies;
        dispatch.handle(method, arguments, [&replies](std::optional<EncodableValue> value) {
            replies.push_back(std::move(value));
        });
        CHECK_EQ(replies.size(), size_t(1));
        settle(window);
        // A missing reply also comes back as nullopt; only the size check above separates it from
        // "not implemented".
        return replies.empty() ? std::nullopt : replies.front();
    }
};

EncodableValue sound(const char* path, EncodableValue volume) {
    return EncodableValue(EncodableMap{{"soundPath", EncodableValue(path)}, {"volume", volume}});
}

// The bytes c3 ad are UTF-8 for an accented i. The literal is split after them because a hex
// escape swallows every hex digit that follows, and the next letter, a, is one.
const char kAlarmWav[] = "C:\\Users\\Mar\xc3\xad"
                         "a\\AppData\\Roaming\\Sondrel\\alarm.wav";

} // namespace

// Checks which level is saved and when it returns. With two alarms the speaker goes from 0.4 muted
// to 0.3, then 0.8, and one stop must give 0.4 muted; saving again at the second alarm would give
// 0.3 unmuted instead.
CHECK_CASE(dispatchPutsTheUsersVolumeBack) {
    enum class Step { alarm, alarmAt08, preview, previewStop, alarmStop, userTurnsDown, unplug };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        float volume;
        bool muted;
    };
    // The user's speaker is muted at 40 %; the alarm asks for 0.3, the preview for 0.6.
    const Row rows[] = {
        {"an alarm unmutes at its volume", {Step::alarm}, 0.3f, false},
        {"after alarmStop muted at 40 % again", {Step::alarm, Step::alarmStop}, 0.4f, true},
        {"two alarms, one stop: the values from before the first",
         {Step::alarm, Step::alarmAt08, Step::alarmStop},
         0.4f,
         true},
        {"previewStop during an alarm changes nothing",
         {Step::preview, Step::alarm, Step::previewStop},
         0.3f,
         false},
        {"preview, alarm, previewStop, alarmStop: the volume from before the preview",
         {Step::preview, Step::alarm, Step::previewStop, Step::alarmStop},
         0.4f,
         true},
        {"the user's change during the alarm gives way to the saved values",
         {Step::alarm, Step::userTurnsDown, Step::alarmStop},
         0.4f,
         true},
        {"no speaker at the alarm: nothing saved, nothing put back",
         {Step::unplug, Step::alarm, Step::alarmStop},
         0.4f,
         true},
    };
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        // A new host for each row, so that no saved level or running alarm carries over.
        WindowsHost host;
        for (Step step : row.steps) {
            switch (step) {
            case Step::alarm:
                host.call("alarmStart", sound(kAlarmWav, 0.3));
                break;
            case Step::alarmAt08:
                host.call("alarmStart", sound(kAlarmWav, 0.8));
                break;
            case Step::preview:
                host.call("previewStart", sound(kAlarmWav, 0.6));
                break;
            case Step::previewStop:
                host.call("previewStop");
                break;
            case Step::alarmStop:
                host.call("alarmStop");
                break;
            case Step::userTurnsDown:
                // Written straight to the field, so the dispatch gets no notice of the change.
                host.speaker.volume = 0.1f;
                break;
            case Step::unplug:
                host.speaker.present = false;
                break;
            }
        }
        host.speaker.present = true;
        CHECK_EQ(host.speaker.volume, row.volume);
        CHECK_EQ(host.speaker.muted, row.muted);
    }
}

CHECK_CASE(dispatchPlaysThroughPlaySoundAndTakesOverEvenWithoutAFile) {
    WindowsHost host;
    host.call("alarmStart", sound(kAlarmWav, 0.5));
    host.call("alarmStart", sound("", 0.5));
    host.call("previewStart", sound(kAlarmWav, 0.6)); // ignored during the alarm
    const std::vector<PlaySoundCall>& calls = recordedPlaySounds();
    CHECK_EQ(calls.size(), size_t(2));
    // Guards the indexing: a missing call shows up as a failed count, not as a read past the end.
    if (calls.size() == 2) {
        CHECK_EQ(calls[0].sound,
                 std::wstring(L"C:\\Users\\Mar\u00eda\\AppData\\Roaming\\Sondrel\\alarm.wav"));
        // 0x20000 is SND_FILENAME, and 0xB is SND_LOOP (8), SND_NODEFAULT (2) and SND_ASYNC (1).
        CHECK_EQ(calls[0].flags, static_cast<DWORD>(0x2000B));
        CHECK(calls[1].nullSound); // the empty path stops the sound
    }
    checkCoversTheMonitor(host.window);
    // Still the alarm's 0.5 and not 0.6, so the ignored preview left the speaker alone too.
    CHECK_EQ(host.speaker.volume, 0.5f);
}

CHECK_CASE(dispatchGivesAMinimisedWindowBackMinimised) {
    WindowsHost host;
    ShowWindow(host.window, SW_MINIMIZE);
    settle(host.window);
    const WindowState before = stateOf(host.window);
    // Success is a null EncodableValue, which differs from the nullopt of "not implemented".
    CHECK(host.call("alarmStart", sound(kAlarmWav, 1.0)) == EncodableValue());
    checkCoversTheMonitor(host.window);
    // The window is already full screen here; saving its state again would make alarmStop give
    // back the covering window, not the minimised one.
    host.call("alarmStart", sound(kAlarmWav, 1.0));
    checkCoversTheMonitor(host.window);
    CHECK(host.call("alarmStop") == EncodableValue());
    checkGivenBack(host.window, before);
    CHECK(IsIconic(host.window));
}

CHECK_CASE(dispatchWritesAndRemovesTheRunEntry) {
    WindowsHost host;
    struct Row {
        const char* name;
        EncodableValue arguments;
        bool exists;
    };
    // The rows share the user's registry, so their order counts: each removal but the last finds
    // the value the row before it wrote, and the last finds none. The table also ends with no
    // entry left behind.
    const Row rows[] = {
        {"enabled true", EncodableValue(EncodableMap{{"enabled", EncodableValue(true)}}), true},
        {"enabled false", EncodableValue(EncodableMap{{"enabled", EncodableValue(false)}}), false},
        {"enabled true again", EncodableValue(EncodableMap{{"enabled", EncodableValue(true)}}),
         true},
        {"an integer is not a boolean: removes",
         EncodableValue(EncodableMap{{"enabled", EncodableValue(1)}}), false},
        {"no arguments: removes, nothing to remove", EncodableValue(), false},
    };
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        CHECK(host.call("setAutostart", row.arguments) == EncodableValue());
        CHECK(host.call("getAutostart") == EncodableValue(row.exists));
    }
}

CHECK_CASE(dispatchQuitsAndLeavesOtherNamesUnimplemented) {
    WindowsHost host;
    // "Quit" and "alarmstart" differ from real methods only in case, so names have to match
    // exactly.
    for (const char* method : {"timeZone", "takePush", "Quit", "alarmstart", ""}) {
        velmora::check::setContext(method);
        CHECK(!host.call(method).has_value());
    }
    velmora::check::setContext("quit");
    // Still false after the unknown names, so "Quit" had no side effect either.
    CHECK(!host.dispatch.quitRequested());
    CHECK(host.call("quit") == EncodableValue());
    CHECK(host.dispatch.quitRequested());
    CHECK_EQ(host.quit.closes, 1);
}
