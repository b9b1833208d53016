/*
 * Checks how SpeakerVolume saves, changes and restores a speaker, with no audio device involved.
 * RecordingSource hands out RecordingEndpoint objects, and both refer to one Speaker that holds
 * the state and the log of calls, so the state lasts from one opened endpoint to the next. The
 * scenarios compare the final state, the next case compares the order of calls in the log, and the
 * last compares what set returns.
 */
#include "check.h"
#include "speaker_volume.h"

#include <vector>

using namespace velmora::win32;

namespace {

// A speaker that remembers what was done to it, and can be unplugged or refuse calls.
struct Speaker {
    float volume = 1.0f;
    bool muted = false;
    // With present false no endpoint can be opened at all; readable and writable let an open
    // endpoint refuse single calls.
    bool present = true;
    bool readable = true;
    bool writable = true;
    std::vector<std::string> calls;
};

// Logs each call before deciding its outcome, so refused calls appear in the log too. It only
// borrows the Speaker, which must outlive it.
class RecordingEndpoint : public AudioEndpoint {
public:
    explicit RecordingEndpoint(Speaker& speaker) : _speaker(speaker) {}

    std::optional<float> volume() override {
        _speaker.calls.push_back("volume?");
        return _speaker.readable ? std::optional(_speaker.volume) : std::nullopt;
    }
    std::optional<bool> muted() override {
        _speaker.calls.push_back("muted?");
        return _speaker.readable ? std::optional(_speaker.muted) : std::nullopt;
    }
    // A refused write returns false and leaves the old value, so a case can tell a failed change
    // from one that was applied.
    bool setVolume(float volume) override {
        // The number is written out as text, and the order case compares entries such as
        // "setVolume 0.3" literally.
        _speaker.calls.push_back("setVolume " + velmora::check::describe(volume));
        if (_speaker.writable)
            _speaker.volume = volume;
        return _speaker.writable;
    }
    bool setMuted(bool muted) override {
        _speaker.calls.push_back(muted ? "setMuted true" : "setMuted false");
        if (_speaker.writable)
            _speaker.muted = muted;
        return _speaker.writable;
    }

private:
    Speaker& _speaker;
};

class RecordingSource : public AudioEndpointSource {
public:
    explicit RecordingSource(Speaker& speaker) : _speaker(speaker) {}

    std::unique_ptr<AudioEndpoint> open() override {
        _speaker.calls.push_back("open");
        // A null endpoint stands for an unplugged speaker; the attempt is already in the log by
        // then.
        if (!_speaker.present)
            return nullptr;
        return std::make_unique<RecordingEndpoint>(_speaker);
    }

private:
    Speaker& _speaker;
};

// set and restore go through SpeakerVolume. The others alter the speaker behind its back, as a
// user or a pulled plug would.
enum class Action { set, restore, userSets, userMutes, unplug, plug, refuseReads };

struct Step {
    Action action;
    // Read only by set and userSets; the other actions leave it at 0.
    float volume = 0.0f;
};

struct Scenario {
    const char* name;
    float userVolume;
    bool userMuted;
    std::vector<Step> steps;
    float finalVolume;
    bool finalMuted;
    // Whether SpeakerVolume still holds saved values at the end: true after a change without a
    // restore, false once a restore has used or dropped them.
    bool finalSaved;
};

// Speaker, source and SpeakerVolume are new for each scenario, so nothing saved carries over. They
// are declared in the order they depend on each other, which also destroys them in reverse.
void run(const Scenario& scenario) {
    Speaker speaker;
    speaker.volume = scenario.userVolume;
    speaker.muted = scenario.userMuted;
    RecordingSource source(speaker);
    SpeakerVolume volume(source);
    for (const Step& step : scenario.steps) {
        switch (step.action) {
        case Action::set:
            volume.set(step.volume);
            break;
        case Action::restore:
            volume.restore();
            break;
        case Action::userSets:
            speaker.volume = step.volume;
            break;
        case Action::userMutes:
            speaker.muted = true;
            break;
        case Action::unplug:
            speaker.present = false;
            break;
        case Action::plug:
            speaker.present = true;
            break;
        case Action::refuseReads:
            // No action turns reads back on, so they stay refused for the rest of the scenario.
            speaker.readable = false;
            break;
        }
    }
    velmora::check::setContext(scenario.name);
    CHECK_EQ(speaker.volume, scenario.finalVolume);
    CHECK_EQ(speaker.muted, scenario.finalMuted);
    CHECK_EQ(volume.volumeSaved(), scenario.finalSaved);
}

} // namespace

CHECK_CASE(speakerVolumeSavesOnceAndPutsTheUsersValuesBack) {
    // Two rows need tracing. In the forgotten save, 0.4 is saved and the speaker set to 0.9; the
    // restore while unplugged drops 0.4, so the next change to 0.3 saves 0.9 and the last restore
    // gives 0.9. With reads refused, the real 0.2 muted is never seen; 1.0 unmuted is saved in its
    // place, and that is what the restore writes.
    const Scenario scenarios[] = {
        {"an alarm unmutes and sets its volume",
         0.4f,
         true,
         {{Action::set, 0.3f}},
         0.3f,
         false,
         true},
        {"after the alarm the speaker is muted at 40 % again",
         0.4f,
         true,
         {{Action::set, 1.0f}, {Action::restore}},
         0.4f,
         true,
         false},
        {"a second change keeps the values from before the first",
         0.5f,
         false,
         {{Action::set, 0.3f}, {Action::set, 0.8f}, {Action::restore}},
         0.5f,
         false,
         false},
        {"the user's change during the alarm gives way to the saved values",
         0.5f,
         false,
         {{Action::set, 1.0f}, {Action::userSets, 0.2f}, {Action::userMutes}, {Action::restore}},
         0.5f,
         false,
         false},
        {"a preview then an alarm: one stop brings back the volume from before the preview",
         0.25f,
         true,
         {{Action::set, 0.6f}, {Action::set, 1.0f}, {Action::restore}},
         0.25f,
         true,
         false},
        {"restoring with nothing saved leaves the speaker alone",
         0.5f,
         true,
         {{Action::restore}},
         0.5f,
         true,
         false},
        {"restoring twice changes nothing the second time",
         0.5f,
         false,
         {{Action::set, 1.0f}, {Action::restore}, {Action::userSets, 0.7f}, {Action::restore}},
         0.7f,
         false,
         false},
        {"no speaker at the change: nothing saved, nothing restored",
         0.5f,
         false,
         {{Action::unplug}, {Action::set, 1.0f}, {Action::plug}, {Action::restore}},
         0.5f,
         false,
         false},
        {"speaker gone at the restore: the saved values are forgotten",
         0.4f,
         false,
         {{Action::set, 1.0f}, {Action::unplug}, {Action::restore}, {Action::plug}},
         1.0f,
         false,
         false},
        {"after a forgotten save the next change saves afresh",
         0.4f,
         false,
         {{Action::set, 0.9f},
          {Action::unplug},
          {Action::restore},
          {Action::plug},
          {Action::set, 0.3f},
          {Action::restore}},
         0.9f,
         false,
         false},
        {"values that cannot be read are saved as full volume, not muted",
         0.2f,
         true,
         {{Action::refuseReads}, {Action::set, 0.5f}, {Action::restore}},
         1.0f,
         false,
         false},
    };
    for (const Scenario& scenario : scenarios)
        run(scenario);
}

CHECK_CASE(speakerVolumeUnmutesBeforeSettingAndSetsBeforeMutingAgain) {
    Speaker speaker;
    speaker.volume = 0.4f;
    speaker.muted = true;
    RecordingSource source(speaker);
    SpeakerVolume volume(source);
    CHECK(volume.set(0.3f));
    volume.restore();
    // Both reads must come before the first write, or the saved mute state would already be false.
    // Restoring sets 0.4 while the speaker is still audible and mutes last. The second "open"
    // shows that restore opens the endpoint afresh and does not keep the one from set.
    const std::vector<std::string> expected = {"open",           "volume?",       "muted?",
                                               "setMuted false", "setVolume 0.3", "open",
                                               "setVolume 0.4",  "setMuted true"};
    CHECK_EQ(speaker.calls.size(), expected.size());
    // Stops at the shorter list; the size check above reports missing or extra calls.
    for (size_t i = 0; i < expected.size() && i < speaker.calls.size(); ++i)
        CHECK_EQ(speaker.calls[i], expected[i]);
}

CHECK_CASE(speakerVolumeReportsAChangeTheSystemRefused) {
    struct Row {
        const char* name;
        bool present;
        bool writable;
        bool taken;
    };
    // Presence and writability vary separately, because set must return false both when no
    // endpoint opens and when an open one refuses the write.
    const Row rows[] = {
        {"taken", true, true, true},
        {"refused, as Wine refuses the master volume", true, false, false},
        {"no speaker", false, true, false},
    };
    for (const Row& row : rows) {
        Speaker speaker;
        speaker.volume = 0.5f;
        speaker.present = row.present;
        speaker.writable = row.writable;
        RecordingSource source(speaker);
        SpeakerVolume volume(source);
        velmora::check::setContext(row.name);
        CHECK_EQ(volume.set(0.8f), row.taken);
        // 0.8 differs from the starting 0.5, so the speaker itself shows whether the returned
        // value was true.
        CHECK_EQ(speaker.volume, row.taken ? 0.8f : 0.5f);
    }
}
