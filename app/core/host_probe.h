#pragma once

#include <QString>

#include <optional>

namespace velmora {

// What the host tells of this computer for the self-checks.
struct HostProbe {
    struct Speaker {
        bool present = false; // a default output device exists
        double volume = 0.0;  // the user's level, also while an alarm holds the speaker
        bool muted = false;
    };
    std::optional<Speaker> speaker;    // nothing: the host has no speaker at all
    std::optional<bool> autostart;     // nothing: the host is started by the system
    std::optional<QString> portHolder; // the program holding the asked port, where known
    bool screen = false;               // the host has a window to take over
};

} // namespace velmora
