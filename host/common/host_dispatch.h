#pragma once

#include "engine/encodable_value.h"
#include "host_services.h"

#include <functional>
#include <optional>
#include <string>

namespace velmora {

enum class HostState { idle, previewing, alarm, quitting };

// What this host can tell the app's self-checks ("healthProbe").
struct ProbeAbilities {
    bool speaker = true;   // the host plays sound
    bool autostart = true; // the host keeps an autostart entry
    bool screen = true;    // the host has a window to take over
    // The program holding a UDP port, where the platform can tell.
    std::function<std::optional<std::string>(int port)> portHolder;
};

// The host's side of "sondrel/native", without the channel: each call drives the platform
// services and is answered exactly once. The user's volume and mute are saved before the first
// change and come back when the alarm or preview ends; a second alarm keeps the first saved
// volume and window form.
class HostDispatch {
public:
    // The success value, or nothing for "not implemented". Never an error.
    using Reply = std::function<void(std::optional<EncodableValue> value)>;

    explicit HostDispatch(HostServices services);

    void handle(const std::string& method, const EncodableValue& arguments, const Reply& reply);

    void setProbeAbilities(ProbeAbilities abilities) { _abilities = std::move(abilities); }

    HostState state() const;
    bool quitRequested() const { return _quitRequested; }
    // The window is the alarm screen, from "alarmStart" until "alarmStop" ("alarmSilence"
    // keeps it).
    bool screenTakenOver() const { return _screenTakenOver; }
    // Takes the screen over again while it is the alarm screen: after the window was closed
    // or minimised during an alarm.
    void keepScreen();

private:
    void _alarmStart(const EncodableValue& arguments);
    void _alarmSilence();
    void _alarmStop();
    void _previewStart(const EncodableValue& arguments);
    void _previewStop();
    void _setVolume(float volume);
    void _restoreVolume();
    void _takeOverScreen();
    void _giveBackScreen();
    EncodableValue _probe(const EncodableValue& arguments);

    HostServices _services;
    ProbeAbilities _abilities;
    bool _quitRequested = false;
    bool _screenTakenOver = false;
    bool _alarmSounding = false;
    bool _previewing = false;
    bool _volumeSaved = false;
    VolumeLevel _savedVolume;
};

} // namespace velmora
