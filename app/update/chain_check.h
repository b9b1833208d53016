#pragma once

#include "update/eth_abi.h"

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// One eth_call: the contract's address and the call data (hex without "0x").
using EthCall = std::function<QCoro::Task<EthCallOutcome>(QString to, QString data)>;

class HttpsClient;

// An eth_call to a JSON-RPC node over HTTPS, on the given client.
QCoro::Task<EthCallOutcome> ethCallOverHttps(std::shared_ptr<HttpsClient> client, QUrl node,
                                             QSslConfiguration trust, QString to, QString data);

struct ChainAnswer {
    std::optional<bool> sessionKey;
    QString error;
};

// Asks the registry for the account manager, then the manager whether the signer is a valid
// session key of the release account.
QCoro::Task<ChainAnswer> isReleaseKeyOnChain(EthCall call, QString registry, QString releaseAccount,
                                             QString signer);

} // namespace velmora
