#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <cstdlib>

namespace velmora {

// How far a message's sealing time may lie from this device's clock: on the local network, and
// through the relay, which may hold a message for a while.
inline constexpr qint64 kNetworkToleranceMs = 300'000;
inline constexpr qint64 kRelayToleranceMs = 7'200'000;

inline bool isFresh(const QDateTime& sealedAt, const QDateTime& now, bool viaRelay) {
    return std::abs(sealedAt.msecsTo(now)) <= (viaRelay ? kRelayToleranceMs : kNetworkToleranceMs);
}

} // namespace velmora
