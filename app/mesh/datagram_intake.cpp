/*
 * Takes a datagram through size check, opening and decoding, stopping at the first that fails;
 * size comes first so that oversized input is never opened.
 */
#include "mesh/datagram_intake.h"

namespace velmora {

namespace {
// Lets a caller note the reason and return in one statement; `why` may be null.
std::nullopt_t dropAs(DroppedDatagram* why, DroppedDatagram reason) {
    if (why)
        *why = reason;
    return std::nullopt;
}
} // namespace

std::optional<SealedMsg> openMeshDatagram(const FacilityKey& key, QByteArrayView datagram,
                                          DroppedDatagram* why) {
    if (datagram.size() > kLargestMeshDatagram)
        return dropAs(why, DroppedDatagram::tooLarge);
    std::optional<Opened> opened = key.open(datagram);
    if (!opened)
        return dropAs(why, DroppedDatagram::unopened);
    std::optional<Msg> msg = Msg::decode(opened->payload);
    if (!msg)
        return dropAs(why, DroppedDatagram::undecodable);
    // `why` is not written on success, so it means something only when nothing is returned.
    return SealedMsg{std::move(*msg), std::move(opened->sealedAt), std::move(opened->nonce)};
}

} // namespace velmora
