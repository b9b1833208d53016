#pragma once

#include "update/update_offer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// What a certificate must name besides a newer build.
struct CertificateTarget {
    QString platform;
    std::int64_t chainId = 0;
    std::int64_t runningBuild = kRunningBuild;
};

// A certificate that passed every check short of the chain: its offer and who signed it.
struct SignedOffer {
    UpdateOffer offer;
    QString signer;
};

struct CertificateReading {
    std::optional<SignedOffer> signedOffer;
    QString reason;
};

// Every check of a certificate that needs no network, in order; the first failure is the reason.
CertificateReading readCertificate(const QByteArray& text, const CertificateTarget& target);

// The verdict once the chain has been asked about the signer: `chainError` when the question
// failed, else whether the signer is a session key of the release account.
UpdateVerdict verdictFromChain(const SignedOffer& signedOffer,
                               const std::optional<QString>& chainError, bool sessionKey);

} // namespace velmora
