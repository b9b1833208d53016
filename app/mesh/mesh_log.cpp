/*
 * Turns refused datagrams into sparse log warnings, with a separate tally and quiet time for each
 * reason.
 */
#include "mesh/mesh_log.h"

Q_LOGGING_CATEGORY(lcMesh, "velmora.mesh")

namespace velmora {

namespace {
constexpr qint64 kWarningSpacingMs = 60'000;

const char* textOf(DroppedDatagram why) {
    switch (why) {
    case DroppedDatagram::tooLarge:
        return "too large";
    case DroppedDatagram::unopened:
        return "not an envelope of this facility";
    case DroppedDatagram::undecodable:
        return "undecodable";
    case DroppedDatagram::stale:
        return "too old or too new";
    }
    return "unknown";
}
} // namespace

void DropLog::dropped(DroppedDatagram why, const QDateTime& now) {
    Tally& tally = _tallies.at(static_cast<std::size_t>(why));
    ++tally.unreported;
    // An invalid lastWarning means this reason was never logged, so its first drop warns at once
    // with a count of 1. If 39 more follow within the minute, the next one after it reports 40.
    if (tally.lastWarning.isValid() && tally.lastWarning.msecsTo(now) < kWarningSpacingMs)
        return;
    qCWarning(lcMesh, "dropped %lld datagram(s): %s", static_cast<long long>(tally.unreported),
              textOf(why));
    tally.unreported = 0;
    tally.lastWarning = now;
}

} // namespace velmora
