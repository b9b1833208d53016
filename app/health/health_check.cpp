/*
 * Turns one set of readings into a list of check results and picks the worst of them.
 * evaluateHealth asks a helper for each check with several outcomes and decides the simple ones in
 * place; worstCheck then works on the finished list. Nothing is stored between calls and the
 * current time is passed in, so equal inputs give equal results.
 */
#include "health/health_check.h"

namespace velmora {

namespace {

// A device heard within this span counts as heard; the relay gets as long to answer again.
constexpr qint64 kHeardWithinMs = 2 * 60 * 1000;

HealthCheck make(HealthId id, HealthState state, HealthCause cause = HealthCause::none,
                 int port = 0, QString holder = {}) {
    return HealthCheck{id, state, cause, port, std::move(holder)};
}

// A time that was never recorded is not within the span. The limit itself is outside: 119,999 ms
// ago counts, 120,000 ms ago does not.
bool within(const std::optional<QDateTime>& at, const QDateTime& now) {
    return at && at->msecsTo(now) < kHeardWithinMs;
}

// A bound port is ok whatever the holder says. A holder that is unknown or an empty string leaves
// the cause at none, so the text can tell that there is no program to name.
HealthCheck portCheck(const HealthInputs& in) {
    if (in.portBound)
        return make(HealthId::port, HealthState::ok, HealthCause::none, in.port);
    if (in.portHolder && !in.portHolder->isEmpty())
        return make(HealthId::port, HealthState::fault, HealthCause::portHolder, in.port,
                    *in.portHolder);
    return make(HealthId::port, HealthState::fault, HealthCause::none, in.port);
}

// The order decides which cause is shown: a missing device hides the rest, and a speaker both
// muted and at volume 0 is reported as muted.
HealthCheck soundCheck(const HealthInputs& in) {
    if (!in.sound)
        return make(HealthId::sound, HealthState::none);
    if (!in.sound->present)
        return make(HealthId::sound, HealthState::fault, HealthCause::missing);
    if (in.sound->muted)
        return make(HealthId::sound, HealthState::warning, HealthCause::muted);
    if (in.sound->volume <= 0.0)
        return make(HealthId::sound, HealthState::warning, HealthCause::zeroVolume);
    return make(HealthId::sound, HealthState::ok);
}

HealthCheck soundFileCheck(const HealthInputs& in) {
    switch (in.soundFile) {
    case SoundFileState::ok:
        return make(HealthId::soundFile, HealthState::ok);
    case SoundFileState::missing:
        return make(HealthId::soundFile, HealthState::fault, HealthCause::missing);
    case SoundFileState::wrongLength:
        return make(HealthId::soundFile, HealthState::fault, HealthCause::wrongLength);
    }
    // Reached only by a value outside the enum, which counts as a missing file.
    return make(HealthId::soundFile, HealthState::fault, HealthCause::missing);
}

// Goes no further than a warning. With no failure under way the relay is ok, even if no answer has
// been recorded yet; at exactly 120,000 ms of failing the warning starts.
HealthCheck relayCheck(const HealthInputs& in, const QDateTime& now) {
    if (!in.relayNamed)
        return make(HealthId::relay, HealthState::none);
    // Failures shorter than the span are the watch's own retries, not a fault yet.
    if (in.relayFailingSince && in.relayFailingSince->msecsTo(now) >= kHeardWithinMs)
        return make(HealthId::relay, HealthState::warning);
    return make(HealthId::relay, HealthState::ok);
}

} // namespace

QList<HealthCheck> evaluateHealth(const HealthInputs& in, const QDateTime& now) {
    // An answer counts only while a relay is named. A recent one makes up for silent peers in the
    // heard check.
    const bool relayAnswering = in.relayNamed && within(in.relayAnsweredAt, now);
    const bool heard = within(in.lastPeerHeard, now) || relayAnswering;
    // Keep this in HealthId order: worstCheck settles ties by position in the list.
    return {
        portCheck(in),
        make(HealthId::network, in.upNetworks > 0 ? HealthState::ok : HealthState::fault),
        make(HealthId::heard, heard ? HealthState::ok : HealthState::warning),
        soundCheck(in),
        soundFileCheck(in),
        relayCheck(in, now),
        make(HealthId::clock, in.clockWarning ? HealthState::warning : HealthState::ok),
        make(HealthId::autostart, !in.autostart   ? HealthState::none
                                  : *in.autostart ? HealthState::ok
                                                  : HealthState::warning),
    };
}

std::optional<HealthCheck> worstCheck(const QList<HealthCheck>& checks) {
    std::optional<HealthCheck> worst;
    for (const HealthCheck& check : checks) {
        // The strict comparison keeps the earlier check on a tie: with network and soundFile both
        // at fault, network is returned. A none state ranks below ok and is passed over.
        if (check.state > HealthState::ok && (!worst || check.state > worst->state))
            worst = check;
    }
    return worst;
}

const char* healthIdName(HealthId id) {
    switch (id) {
    case HealthId::port:
        return "port";
    case HealthId::network:
        return "network";
    case HealthId::heard:
        return "heard";
    case HealthId::sound:
        return "sound";
    case HealthId::soundFile:
        return "soundFile";
    case HealthId::relay:
        return "relay";
    case HealthId::clock:
        return "clock";
    case HealthId::autostart:
        return "autostart";
    }
    // Only a value outside the enum gets here; the caller still receives a valid string.
    return "port";
}

const char* healthStateName(HealthState state) {
    switch (state) {
    case HealthState::none:
        return "none";
    case HealthState::ok:
        return "ok";
    case HealthState::warning:
        return "warning";
    case HealthState::fault:
        return "fault";
    }
    return "none";
}

} // namespace velmora
