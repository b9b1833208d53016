/*
 * Asks a chain node two dependent questions to learn whether a signer holds a session key of an
 * account. The logic sees only the EthCall callable, so it does not depend on the transport;
 * ethCallOverHttps does the work of one such call, passing a JSON body through fetchText and
 * handing the answer to the ABI readers.
 */
#include "update/chain_check.h"

#include "core/https_client.h"
#include "update/https_fetch.h"

namespace velmora {

QCoro::Task<EthCallOutcome> ethCallOverHttps(std::shared_ptr<HttpsClient> client, QUrl node,
                                             QSslConfiguration trust, QString to, QString data) {
    FetchRequest request;
    request.url = node;
    request.trust = trust;
    request.jsonBody = ethCallBody(to, data);
    const FetchOutcome fetched = co_await fetchText(*client, std::move(request));
    if (!fetched.answer)
        co_return EthCallOutcome{std::nullopt, fetched.error};
    co_return readEthCallAnswer(fetched.answer->body.toUtf8());
}

QCoro::Task<ChainAnswer> isReleaseKeyOnChain(EthCall call, QString registry, QString releaseAccount,
                                             QString signer) {
    const QString question = registryCallData();
    const EthCallOutcome named = co_await call(registry, question);
    if (!named.result)
        co_return ChainAnswer{std::nullopt, named.error};
    const ManagerOutcome manager = managerFromRegistryAnswer(*named.result);
    if (!manager.manager)
        co_return ChainAnswer{std::nullopt, manager.error};
    const QString sessionQuestion = sessionCallData(releaseAccount, signer);
    const EthCallOutcome session = co_await call(*manager.manager, sessionQuestion);
    if (!session.result)
        co_return ChainAnswer{std::nullopt, session.error};
    // A `false` here is the chain's real "no"; an empty sessionKey means the question itself
    // failed.
    co_return ChainAnswer{sessionAnswerIsTrue(*session.result), {}};
}

} // namespace velmora
