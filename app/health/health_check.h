#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// In the order the home screen picks from when several checks share the worst state.
enum class HealthId { port, network, heard, sound, soundFile, relay, clock, autostart };
// Worse states compare greater; `none` is a check that does not apply here.
enum class HealthState { none, ok, warning, fault };

// Why a check is in its state, where one state has several causes.
enum class HealthCause { none, portHolder, muted, zeroVolume, missing, wrongLength };

struct HealthCheck {
    HealthId id = HealthId::port;
    HealthState state = HealthState::none;
    HealthCause cause = HealthCause::none;
    int port = 0;   // of the port check
    QString holder; // the program that holds the port, where the platform can tell
    bool operator==(const HealthCheck&) const = default;
};

// The speaker as the host sees it; the user's own level while an alarm holds it.
struct SoundOutputLevel {
    bool present = false;
    double volume = 0.0;
    bool muted = false;
};

enum class SoundFileState { ok, missing, wrongLength };

// Everything the checks read, gathered at one moment.
struct HealthInputs {
    int port = 0;
    bool portBound = false;
    std::optional<QString> portHolder;
    int upNetworks = 0; // non-loopback IPv4 networks that are up
    std::optional<QDateTime> lastPeerHeard;
    // Nothing: the host has no speaker.
    std::optional<SoundOutputLevel> sound;
    SoundFileState soundFile = SoundFileState::ok;
    bool relayNamed = false;
    std::optional<QDateTime> relayAnsweredAt;
    std::optional<QDateTime> relayFailingSince;
    bool clockWarning = false;
    // Nothing: the host starts this program itself.
    std::optional<bool> autostart;
};

// Every check, in HealthId order.
QList<HealthCheck> evaluateHealth(const HealthInputs& inputs, const QDateTime& now);
// The first of the worst state; nothing when every check is ok or does not apply.
std::optional<HealthCheck> worstCheck(const QList<HealthCheck>& checks);

const char* healthIdName(HealthId id);
const char* healthStateName(HealthState state);

} // namespace velmora
