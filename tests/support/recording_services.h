#pragma once

#include "host_services.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// Every platform service at once, writing each call into one log in the order they happen.
class RecordingServices : public SoundLoop,
                          public EndpointVolume,
                          public ScreenTakeover,
                          public AutostartEntry,
                          public QuitRequest {
public:
    std::vector<std::string> log;
    // The speaker as it is; nothing means no device to reach.
    std::optional<VolumeLevel> speaker = VolumeLevel{0.4f, true};
    bool autostartEntry = false;
    bool autostartWritable = true;

    HostServices services() { return {*this, *this, *this, *this, *this}; }

    void play(const std::string& path) override { log.push_back("play " + path); }
    void stop() override { log.push_back("stop"); }

    std::optional<VolumeLevel> read() override {
        log.push_back("read");
        return speaker;
    }
    void unmuteAt(float volume) override {
        log.push_back("unmuteAt " + level(volume));
        if (speaker)
            speaker = VolumeLevel{volume, false};
    }
    void restore(const VolumeLevel& saved) override {
        log.push_back("restore " + level(saved.volume) + (saved.muted ? " muted" : ""));
        if (speaker)
            speaker = saved;
    }

    void saveForm() override { log.push_back("saveForm"); }
    void takeOver() override { log.push_back("takeOver"); }
    void giveBack() override { log.push_back("giveBack"); }

    bool exists() override {
        log.push_back("exists");
        return autostartEntry;
    }
    void set(bool enabled) override {
        log.push_back(enabled ? "set on" : "set off");
        if (autostartWritable)
            autostartEntry = enabled;
    }

    void closeWindow() override { log.push_back("closeWindow"); }

    // Volumes in whole percent, so the float rounding of 0.3 does not show.
    static std::string level(float volume) {
        return std::to_string(static_cast<int>(volume * 100.0f + 0.5f)) + "%";
    }
};

} // namespace velmora::test
