#pragma once

#include "mesh/mesh_log.h"
#include "mesh/msg.h"
#include "security/facility_key.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

namespace velmora {

// The largest datagram a device reads. The largest message this system sends (an alarm with
// four names of 200 characters) seals to under 4 KiB; anything larger is refused unread.
inline constexpr qsizetype kLargestMeshDatagram = 16 * 1024;

// One datagram that opened with the facility key and decoded to a message.
struct SealedMsg {
    Msg msg;
    QDateTime sealedAt;
    QByteArray nonce;
};

// What the transport does with every datagram before the mesh sees it; nothing for anything
// that is not a message of this facility (then `why` says which drop it was). Junk costs a few
// microseconds at most.
std::optional<SealedMsg> openMeshDatagram(const FacilityKey& key, QByteArrayView datagram,
                                          DroppedDatagram* why = nullptr);

} // namespace velmora
