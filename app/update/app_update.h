#pragma once

#include "update/chain_check.h"
#include "update/download.h"
#include "update/https_fetch.h"
#include "update/update_offer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class HttpsClient;

// Starts the installer script so that it outlives this process; false when it could not.
using ScriptLauncher = std::function<QCoro::Task<bool>(QString scriptPath)>;

// Where updates come from and go to.
struct UpdateConfig {
    QUrl siteUrl;
    QUrl rpcUrl;
    QString registryAddress;
    QString releaseAccount;
    std::int64_t chainId = 0;
    QString platform;
    QSslConfiguration trust;
    QString dataDir;
    QString appDir;
    std::chrono::milliseconds idleTimeout{60000};
    // The platform's way when empty.
    ScriptLauncher launchScript;

    // The build's settings, this program's folder and the given data folder.
    static UpdateConfig ofThisBuild(const QString& dataDir);
};

// The self-update: checks for a signed offer at start and every 6 hours, downloads and
// verifies the archive on request, and hands over to an installer script that restarts us.
class AppUpdate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offerChanged)
    Q_PROPERTY(QString offerVersion READ offerVersion NOTIFY offerChanged)
    Q_PROPERTY(qint64 offerBuild READ offerBuild NOTIFY offerChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum class Phase { idle, downloading, downloaded, failed };
    Q_ENUM(Phase)

    // `quit` ends the process once the installer runs.
    AppUpdate(UpdateConfig config, std::function<QCoro::Task<>()> quit, QObject* parent = nullptr);
    ~AppUpdate() override;

    // The first check now, then one every 6 hours; a second call does nothing.
    void start();
    QCoro::Task<> check();
    QCoro::Task<UpdateVerdict> verifyCertificate(QByteArray text, std::int64_t runningBuild);
    QCoro::Task<ChainAnswer> isReleaseKeyOnChain(QString address);
    QCoro::Task<DownloadOutcome> download(UpdateOffer offer, std::function<void(double)> progress);
    // Writes the installer script, starts it and ends the process. Returns only the reason when
    // a step fails; nothing has been changed then.
    QCoro::Task<QString> applyAndRestart(UpdateOffer offer, QString folder);

    // Whether the installer script can replace the installation folder at all.
    Q_INVOKABLE bool canUpdateInPlace() const;
    // Downloads the offer; the outcome shows in phase, progress and error.
    Q_INVOKABLE void downloadOffer();
    // After a finished download: install and restart; a failure shows in phase and error.
    Q_INVOKABLE void installAndRestart();

    const std::optional<UpdateOffer>& offer() const { return _offer; }
    bool hasOffer() const { return _offer.has_value(); }
    QString offerVersion() const { return _offer ? _offer->version : QString(); }
    qint64 offerBuild() const { return _offer ? _offer->build : 0; }
    Phase phase() const { return _phase; }
    double progress() const { return _progress; }
    QString error() const { return _error; }

    // The update folder (created when missing) and the files the installer names.
    QString updateDir() const;
    QString settingsPath() const;
    QString logPath() const;
    QString stagedDir() const;

Q_SIGNALS:
    void offerChanged();
    void phaseChanged();
    void progressChanged();
    void errorChanged();

private:
    QCoro::Task<FetchOutcome> _get();
    QCoro::Task<> _runDownload(UpdateOffer offer);
    QCoro::Task<> _runInstall(UpdateOffer offer, QString folder);
    void _fail(const QString& error);
    void _setPhase(Phase phase);
    void _setProgress(double progress);

    UpdateConfig _config;
    // One network manager for the site, the chain node and the download.
    const std::shared_ptr<HttpsClient> _https;
    std::function<QCoro::Task<>()> _quit;
    std::unique_ptr<QTimer> _timer;
    std::optional<UpdateOffer> _offer;
    Phase _phase = Phase::idle;
    double _progress = 0.0;
    QString _error;
    std::optional<std::pair<UpdateOffer, QString>> _downloaded;
};

} // namespace velmora
