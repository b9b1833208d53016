#include "mesh/datagram_intake.h"

namespace velmora {

std::optional<SealedMsg> openMeshDatagram(const FacilityKey& key, QByteArrayView datagram) {
    if (datagram.size() > kLargestMeshDatagram)
        return std::nullopt;
    std::optional<Opened> opened = key.open(datagram);
    if (!opened)
        return std::nullopt;
    std::optional<Msg> msg = Msg::decode(opened->payload);
    if (!msg)
        return std::nullopt;
    return SealedMsg{std::move(*msg), std::move(opened->sealedAt), std::move(opened->nonce)};
}

} // namespace velmora
