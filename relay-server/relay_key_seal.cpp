#include "relay_key_seal.h"

#include "security/aes_gcm.h"

#include <QRandomGenerator>

namespace velmora::relay {

std::optional<QByteArray> sealRelayKey(QByteArrayView storeKey, const QString& group,
                                       QByteArrayView relayKey) {
    QByteArray nonce(detail::kAesGcmNonceSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()),
                                          nonce.size() / qsizetype(sizeof(quint32)));
    const auto sealed = detail::aes256GcmSeal(storeKey, nonce, group.toLatin1(), relayKey);
    if (!sealed)
        return std::nullopt;
    return nonce + *sealed;
}

std::optional<QByteArray> openRelayKey(QByteArrayView storeKey, const QString& group,
                                       QByteArrayView sealed) {
    if (sealed.size() < detail::kAesGcmNonceSize + detail::kAesGcmTagSize)
        return std::nullopt;
    return detail::aes256GcmOpen(storeKey, sealed.first(detail::kAesGcmNonceSize), group.toLatin1(),
                                 sealed.sliced(detail::kAesGcmNonceSize));
}

} // namespace velmora::relay
