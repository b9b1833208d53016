/*
 * Turns each named call into changes on the platform services and one reply. The flags carry the
 * state between calls: sounding and previewing decide which calls are heeded, while the saved
 * volume and the taken screen each have a flag of their own, because silencing an alarm gives the
 * volume back but keeps the screen. Every path that changes the volume goes through _setVolume()
 * and _restoreVolume(), which save and restore it in pairs.
 */
#include "host_dispatch.h"

#include "host_arguments.h"

namespace velmora {

HostDispatch::HostDispatch(HostServices services) : _services(services) {}

// Quitting is tested first because "quit" leaves the alarm flag set, so both can be true at once.
HostState HostDispatch::state() const {
    if (_quitRequested)
        return HostState::quitting;
    if (_alarmSounding)
        return HostState::alarm;
    return _previewing ? HostState::previewing : HostState::idle;
}

void HostDispatch::handle(const std::string& method, const EncodableValue& arguments,
                          const Reply& reply) {
    if (method == "alarmStart") {
        _alarmStart(arguments);
        reply(EncodableValue());
    } else if (method == "alarmSilence") {
        _alarmSilence();
        reply(EncodableValue());
    } else if (method == "alarmStop") {
        _alarmStop();
        reply(EncodableValue());
    } else if (method == "previewStart") {
        _previewStart(arguments);
        reply(EncodableValue());
    } else if (method == "previewStop") {
        _previewStop();
        reply(EncodableValue());
    } else if (method == "getAutostart") {
        reply(EncodableValue(_services.autostart.exists()));
    } else if (method == "setAutostart") {
        _services.autostart.set(enabledArgument(arguments));
        reply(EncodableValue());
    } else if (method == "healthProbe") {
        reply(_probe(arguments));
    } else if (method == "quit") {
        // The alarm state stays as it is: the volume set for it outlives the program.
        _quitRequested = true;
        reply(EncodableValue());
        // The quit flag is already set at this point, so a window that asks quitRequested() on its
        // close event lets itself close instead of minimising.
        _services.quit.closeWindow();
    } else {
        reply(std::nullopt);
    }
}

// Reads the speaker afresh; while an alarm or preview holds it, the user's own level is the one
// that matters.
EncodableValue HostDispatch::_probe(const EncodableValue& arguments) {
    EncodableMap probe;
    if (_abilities.speaker) {
        const std::optional<VolumeLevel> level =
            _volumeSaved ? std::optional<VolumeLevel>(_savedVolume) : _services.volume.read();
        // Without a device the answer is only "present": false; the volume and muted keys are left
        // out.
        EncodableMap speaker{{"present", level.has_value()}};
        if (level) {
            speaker.emplace_back("volume", static_cast<double>(level->volume));
            speaker.emplace_back("muted", level->muted);
        }
        probe.emplace_back("speaker", std::move(speaker));
    }
    if (_abilities.autostart)
        probe.emplace_back("autostart", _services.autostart.exists());
    probe.emplace_back("screen", _abilities.screen);
    const int port = portArgument(arguments);
    // An empty std::function throws when called, so the ability is tested first. Port 0 means the
    // argument was missing or out of range; then, or when no holder is found, the key is left out.
    if (_abilities.portHolder && port != 0) {
        if (auto holder = _abilities.portHolder(port))
            probe.emplace_back("portHolder", std::move(*holder));
    }
    return EncodableValue(std::move(probe));
}

void HostDispatch::_alarmStart(const EncodableValue& arguments) {
    const float volume = volumeArgument(arguments);
    const std::string path = soundPathArgument(arguments);
    _alarmSounding = true;
    // The alarm replaces a running preview but keeps the volume saved for it. With the user at 0.2
    // and a preview at 0.5, an alarm at 1.0 still ends with 0.2 restored.
    _previewing = false;
    _setVolume(volume);
    if (path.empty())
        _services.sound.stop();
    else
        _services.sound.play(path);
    _takeOverScreen();
}

// Muted here: the sound stops and the speaker is the user's again, but the alarm is not over
// and its screen stays in front; previews stay refused until "alarmStop".
void HostDispatch::_alarmSilence() {
    // Without this check, silencing during a preview would stop its sound while the state still
    // said previewing.
    if (!_alarmSounding)
        return;
    _services.sound.stop();
    _restoreVolume();
}

// Has no guard, so it also ends a preview; volume and screen are left alone when their flags show
// nothing to give back.
void HostDispatch::_alarmStop() {
    _alarmSounding = false;
    _previewing = false;
    _services.sound.stop();
    _restoreVolume();
    _giveBackScreen();
}

void HostDispatch::_previewStart(const EncodableValue& arguments) {
    const float volume = volumeArgument(arguments);
    const std::string path = soundPathArgument(arguments);
    // A refused call leaves whatever plays untouched, and the caller still gets the plain success
    // reply.
    if (_alarmSounding || path.empty())
        return;
    _previewing = true;
    _setVolume(volume);
    _services.sound.play(path);
}

void HostDispatch::_previewStop() {
    // During an alarm, a late stop from the preview would otherwise silence the alarm and lower
    // its volume.
    if (_alarmSounding)
        return;
    _previewing = false;
    _services.sound.stop();
    _restoreVolume();
}

// Saves the level only once, so a second call cannot record the alarm's own volume as the user's.
// If the level cannot be read, nothing is changed, as there would be nothing to restore; the next
// call tries again.
void HostDispatch::_setVolume(float volume) {
    if (!_volumeSaved) {
        const std::optional<VolumeLevel> level = _services.volume.read();
        if (!level)
            return;
        _savedVolume = *level;
        _volumeSaved = true;
    }
    _services.volume.unmuteAt(volume);
}

void HostDispatch::_restoreVolume() {
    if (!_volumeSaved)
        return;
    // Clearing the flag makes a second restore do nothing: if the user picks 0.4 after
    // "alarmSilence", "alarmStop" leaves it at 0.4.
    _volumeSaved = false;
    _services.volume.restore(_savedVolume);
}

void HostDispatch::_takeOverScreen() {
    // Saving again on a second alarm would remember the alarm screen as the window's own form.
    if (!_screenTakenOver) {
        _services.screen.saveForm();
        _screenTakenOver = true;
    }
    _services.screen.takeOver();
}

void HostDispatch::keepScreen() {
    if (_screenTakenOver)
        _services.screen.takeOver();
}

void HostDispatch::_giveBackScreen() {
    if (!_screenTakenOver)
        return;
    _screenTakenOver = false;
    _services.screen.giveBack();
}

} // namespace velmora
