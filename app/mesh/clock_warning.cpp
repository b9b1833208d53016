/*
 * Keeps each sender's latest refusal time and works the warning out anew on every query, so it
 * lapses without a timer.
 */
#include "mesh/clock_warning.h"

namespace velmora {

namespace {
constexpr qint64 kClockWarningMs = 30'000;

bool within(const QDateTime& at, const QDateTime& now) {
    // The distance counts both ways, so a time ahead of `now` can match too: 29,999 ms is within,
    // 30,000 is not.
    return std::abs(at.msecsTo(now)) < kClockWarningMs;
}
} // namespace

bool ClockWarning::refused(const QString& sender, const QDateTime& now,
                           const QHash<QString, Peer>& peers) {
    // Asked before the insert, so only the step from off to on returns true, not each further
    // refusal.
    const bool was = isOn(now, peers);
    _refusedAt.insert(sender, now);
    return !was && isOn(now, peers);
}

bool ClockWarning::isOn(const QDateTime& now, const QHash<QString, Peer>& peers) const {
    for (auto it = _refusedAt.cbegin(); it != _refusedAt.cend(); ++it) {
        if (!within(it.value(), now))
            continue;
        const auto peer = peers.constFind(it.key());
        if (peer == peers.cend() || !within(peer->lastSeen, now))
            return true;
    }
    return false;
}

void ClockWarning::prune(const QDateTime& now) {
    _refusedAt.removeIf([&](const auto& entry) { return !within(entry.value(), now); });
}

} // namespace velmora
