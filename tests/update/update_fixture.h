/*
 * Sets up all that an AppUpdate needs to run in a test. The constructor first teaches the node its
 * two contract answers, then builds the AppUpdate from config(), which points it at both local
 * servers and at the certificate they use. Callbacks hold a pointer to the fixture, so it must
 * stay at one address while the AppUpdate lives.
 */
#pragma once

#include "certificate_fixture.h"
#include "core/https_trust.h"
#include "stand_ins.h"
#include "test_signer.h"
#include "test_tls.h"
#include "update/app_update.h"
#include "update/eth_abi.h"
#include "update/update_platform.h"

#include <QTemporaryDir>

#include <memory>

namespace velmora::test {

inline const QString kRegistry = QStringLiteral("0x1111111111111111111111111111111111111111");
inline const QString kManager = QStringLiteral("0x2222222222222222222222222222222222222222");
inline const QString kReleaseAccount = QStringLiteral("0x3333333333333333333333333333333333333333");

// A download site and a chain node on loopback, and an AppUpdate that trusts them. The node
// names kManager, which knows `sessionKey` as the release account's one session key.
struct UpdateFixture {
    // Members are initialised in the order written: the certificate needs the folder, and both
    // servers need the certificate.
    QTemporaryDir folder;
    TestTls tls = makeTestTls(folder.path());
    ChainNodeStandIn node{serverConfiguration(tls)};
    DownloadSiteStandIn site{serverConfiguration(tls)};
    TestSigner sessionKey;
    QString dataDir = folder.filePath(QStringLiteral("data"));
    QString appDir = folder.filePath(QStringLiteral("app"));
    int quits = 0;
    // False: the installer script cannot be started, as when no shell can be run.
    bool scriptStarts = true;
    // Declared last, so it is destroyed first, while the servers and the fields its callbacks use
    // still exist. The pointer lets it be built after the node has its answers.
    std::unique_ptr<AppUpdate> update;

    UpdateFixture() {
        QDir().mkpath(dataDir);
        QDir().mkpath(appDir);
        // The registry gives the same answer whatever the call data is.
        node.answer(kRegistry,
                    [](const QString&) { return ChainNodeStandIn::resultBody(abiWord(kManager)); });
        // Only the exact call data for this account and key yields true. The result is 63 zeros
        // and one digit, 64 hex digits in all, which is one 32-byte ABI word holding 1 or 0.
        node.answer(kManager, [this](const QString& data) {
            const bool known = data == sessionCallData(kReleaseAccount, sessionKey.address());
            return ChainNodeStandIn::resultBody(QString(63, QLatin1Char('0')) +
                                                QLatin1Char(known ? '1' : '0'));
        });
        update = std::make_unique<AppUpdate>(config(), [this]() -> QCoro::Task<> {
            ++quits;
            co_return;
        });
    }

    UpdateConfig config() const {
        UpdateConfig c;
        c.siteUrl = site.url();
        c.rpcUrl = node.url();
        c.registryAddress = kRegistry;
        c.releaseAccount = kReleaseAccount;
        c.chainId = kTestChainId;
        c.platform = kTestPlatform;
        c.trust = httpsConfigurationWith(tls.caFile);
        c.dataDir = dataDir;
        c.appDir = appDir;
        c.idleTimeout = std::chrono::milliseconds(300);
        // The flag is read at each launch, so a test can change scriptStarts after the fixture is
        // built.
        c.launchScript = [this](QString path) { return launchOrRefuse(scriptStarts, path); };
        return c;
    }

private:
    // Static and with parameters by value, so the coroutine keeps its own copies and needs neither
    // the lambda nor the fixture after it suspends.
    static QCoro::Task<bool> launchOrRefuse(bool starts, QString path) {
        if (!starts)
            co_return false;
        co_return co_await update_platform::launchScript(std::move(path));
    }
};

} // namespace velmora::test
