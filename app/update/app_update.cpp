/*
 * Finds a newer signed release, downloads it and hands it to an installer script. check fetches
 * the site's certificate, has readCertificate judge it locally, then asks the chain about its
 * signer, and keeps the offer when both agree. downloadOffer and installAndRestart record their
 * course in _phase, _progress, _error and _downloaded, while download and applyAndRestart do the
 * work without touching that state, for callers that keep their own. The coroutines hold a
 * QPointer or copies of what they need after a wait, since this object may be destroyed meanwhile.
 */
#include "update/app_update.h"
#include "update/update_log.h"

#include "core/https_client.h"
#include "core/https_trust.h"
#include "update/certificate.h"
#include "update/install_check.h"
#include "update/update_platform.h"

#include <velmora/build_config.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

Q_LOGGING_CATEGORY(lcUpdate, "velmora.update")

namespace velmora {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

constexpr std::chrono::hours kCheckPeriod{6};

} // namespace

UpdateConfig UpdateConfig::ofThisBuild(const QString& dataDir) {
    UpdateConfig config;
    config.siteUrl = QUrl(fromView(build::kSiteUrl));
    config.rpcUrl = QUrl(fromView(build::kRpcUrl));
    config.registryAddress = fromView(build::kRegistryAddress);
    config.releaseAccount = fromView(build::kReleaseAccount);
    config.chainId = build::kChainId;
    config.platform = fromView(build::kPlatformId);
    config.trust = httpsConfiguration();
    config.dataDir = dataDir;
    config.appDir = QCoreApplication::applicationDirPath();
    return config;
}

AppUpdate::AppUpdate(UpdateConfig config, std::function<QCoro::Task<>()> quit, QObject* parent)
    : QObject(parent), _config(std::move(config)), _https(std::make_shared<HttpsClient>()),
      _quit(std::move(quit)) {}

AppUpdate::~AppUpdate() = default;

void AppUpdate::start() {
    // The timer doubles as the mark that start has run.
    if (_timer)
        return;
    QCoro::connect(check(), this, [] {});
    _timer = std::make_unique<QTimer>();
    _timer->setInterval(kCheckPeriod);
    connect(_timer.get(), &QTimer::timeout, this, [this] { QCoro::connect(check(), this, [] {}); });
    _timer->start();
}

QCoro::Task<FetchOutcome> AppUpdate::_get() {
    FetchRequest request;
    // Joined as text: a platform id of abc gives /download/quorvik_abc.json after the site URL,
    // which therefore should not end in a slash.
    request.url = QUrl(_config.siteUrl.toString() + QStringLiteral("/download/quorvik_") +
                       _config.platform + QStringLiteral(".json"));
    request.trust = _config.trust;
    // The client stays while its request runs, should the service go first.
    const std::shared_ptr<HttpsClient> client = _https;
    FetchOutcome fetched = co_await fetchText(*client, std::move(request));
    co_return fetched;
}

QCoro::Task<> AppUpdate::check() {
    // Services live as long as their owner; a check still running then ends quietly.
    const QPointer<AppUpdate> alive(this);
    const FetchOutcome fetched = co_await _get();
    // The awaited call may have outlived this object, so members must not be touched until alive
    // is tested; the same holds after the second wait.
    if (!alive)
        co_return;
    // Failures and refusals return early and leave an earlier offer standing.
    if (!fetched.answer) {
        qCInfo(lcUpdate, "[UPDATE] check failed: %s", qUtf8Printable(fetched.error));
        co_return;
    }
    if (fetched.answer->status != 200) {
        qCInfo(lcUpdate, "[UPDATE] no certificate (HTTP %d)", fetched.answer->status);
        co_return;
    }
    QByteArray certificate = fetched.answer->body.toUtf8();
    const UpdateVerdict verdict = co_await verifyCertificate(std::move(certificate), kRunningBuild);
    if (!alive)
        co_return;
    if (!verdict.offer) {
        qCInfo(lcUpdate, "[UPDATE] no offer: %s", qUtf8Printable(verdict.reason));
        co_return;
    }
    qCInfo(lcUpdate, "[UPDATE] build %lld is on offer",
           static_cast<long long>(verdict.offer->build));
    // Finding the same offer again stays silent, or its readers would refresh at each check.
    if (_offer != verdict.offer) {
        _offer = verdict.offer;
        Q_EMIT offerChanged();
    }
}

QCoro::Task<UpdateVerdict> AppUpdate::verifyCertificate(QByteArray text,
                                                        std::int64_t runningBuild) {
    const CertificateReading reading =
        readCertificate(text, {_config.platform, _config.chainId, runningBuild});
    if (!reading.signedOffer)
        co_return UpdateVerdict{std::nullopt, reading.reason};
    const ChainAnswer chain = co_await isReleaseKeyOnChain(reading.signedOffer->signer);
    // sessionKey has three states: empty means the question failed and error says why, false means
    // the signer is no session key, true accepts it. value_or fills in the empty case, where the
    // error decides first.
    co_return verdictFromChain(*reading.signedOffer,
                               chain.sessionKey ? std::nullopt : std::optional(chain.error),
                               chain.sessionKey.value_or(false));
}

QCoro::Task<ChainAnswer> AppUpdate::isReleaseKeyOnChain(QString address) {
    const QUrl node = _config.rpcUrl;
    const QSslConfiguration trust = _config.trust;
    // The call owns the client and copies of the node and trust, so it does not reach back into
    // this object during the wait.
    EthCall call = [client = _https, node, trust](QString to, QString data) {
        return ethCallOverHttps(client, node, trust, std::move(to), std::move(data));
    };
    // The qualifier is needed: without it the name would find this member function instead of the
    // free one.
    ChainAnswer answer = co_await velmora::isReleaseKeyOnChain(
        std::move(call), _config.registryAddress, _config.releaseAccount, std::move(address));
    co_return answer;
}

QString AppUpdate::updateDir() const {
    const QString folder = QDir(_config.dataDir).filePath(QStringLiteral("update"));
    // mkpath succeeds on an existing folder, so the path getters may call this repeatedly;
    // applyAndRestart reports a folder that could not be made.
    QDir().mkpath(folder);
    return folder;
}

QString AppUpdate::settingsPath() const {
    return QDir(_config.dataDir).filePath(QStringLiteral("settings.json"));
}

QString AppUpdate::logPath() const {
    return QDir(updateDir()).filePath(QStringLiteral("update.log"));
}

QString AppUpdate::stagedDir() const {
    return QDir(updateDir()).filePath(QStringLiteral("staged"));
}

QCoro::Task<DownloadOutcome> AppUpdate::download(UpdateOffer offer,
                                                 std::function<void(double)> progress) {
    DownloadRequest request;
    request.siteUrl = _config.siteUrl;
    request.trust = _config.trust;
    request.updateDir = updateDir();
    request.programFile = update_platform::programFile();
    request.unpacker = update_platform::unpacker();
    request.idleTimeout = _config.idleTimeout;
    request.progress = std::move(progress);
    DownloadOutcome outcome = co_await downloadUpdate(_https, std::move(request), std::move(offer));
    co_return outcome;
}

bool AppUpdate::canUpdateInPlace() const {
    const QString scriptPath = QDir(updateDir()).filePath(update_platform::scriptName());
    return canReplaceFolder(_config.appDir, {settingsPath(), logPath(), stagedDir(), scriptPath});
}

QCoro::Task<QString> AppUpdate::applyAndRestart(UpdateOffer offer, QString folder) {
    using update_platform::nativePath;
    const QString dir = updateDir();
    if (!QFileInfo(dir).isDir())
        co_return QStringLiteral("the update folder cannot be made: ") + dir;
    const QString program = QDir(folder).filePath(update_platform::programFile());
    // The archive was unpacked earlier and its folder may have been deleted since, so the program
    // is looked for before a script is written for it.
    if (!QFileInfo(program).isFile())
        co_return QStringLiteral("the downloaded program is gone: ") + program;
    const QString scriptPath = QDir(dir).filePath(update_platform::scriptName());
    InstallerInputs inputs;
    inputs.appDir = nativePath(_config.appDir);
    inputs.build = offer.build;
    inputs.settingsPath = nativePath(settingsPath());
    inputs.logPath = nativePath(logPath());
    inputs.processId = QCoreApplication::applicationPid();
    inputs.sourceDir = nativePath(folder);
    inputs.stagedDir = nativePath(stagedDir());
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return QStringLiteral("the installer script cannot be written: ") + script.errorString();
    // Writes are buffered, so a full disk may show up at flush and not at write.
    if (script.write(update_platform::scriptText(inputs).toUtf8()) < 0 || !script.flush()) {
        // Copied first, because remove clears the file's error.
        const QString error = script.errorString();
        script.remove();
        co_return QStringLiteral("the installer script cannot be written: ") + error;
    }
    // The script must be complete and closed before another process is told to run it.
    script.close();
    // Taken before the launch, as the member would be gone if this object were destroyed during
    // the wait.
    const std::function<QCoro::Task<>()> quit = _quit;
    const ScriptLauncher launch =
        _config.launchScript ? _config.launchScript : ScriptLauncher(update_platform::launchScript);
    if (!co_await launch(nativePath(scriptPath)))
        co_return QStringLiteral("the installer script could not be started");
    // Quitting waits for a confirmed launch; ending sooner could leave neither the program nor an
    // installer running. The empty string below is reached if quit comes back.
    co_await quit();
    co_return QString();
}

void AppUpdate::downloadOffer() {
    // A new download may follow a failed or finished one; a running one blocks the call. The
    // coroutine gets its own copy of the offer, so a check may replace _offer meanwhile.
    if (!_offer || _phase == Phase::downloading)
        return;
    QCoro::connect(_runDownload(*_offer), this, [] {});
}

void AppUpdate::installAndRestart() {
    if (_phase != Phase::downloaded || !_downloaded)
        return;
    QCoro::connect(_runInstall(_downloaded->first, _downloaded->second), this, [] {});
}

QCoro::Task<> AppUpdate::_runInstall(UpdateOffer offer, QString folder) {
    const QPointer<AppUpdate> alive(this);
    const QString error = co_await applyAndRestart(std::move(offer), std::move(folder));
    if (alive && !error.isEmpty())
        _fail(error);
}

void AppUpdate::_fail(const QString& error) {
    qCWarning(lcUpdate, "[UPDATE] failed: %s", qUtf8Printable(error));
    // Dropping the folder makes installAndRestart refuse until a new download succeeds. The error
    // is set and signalled ahead of the phase, so whoever reacts to the failed phase finds its
    // reason.
    _downloaded.reset();
    _error = error;
    Q_EMIT errorChanged();
    _setPhase(Phase::failed);
}

QCoro::Task<> AppUpdate::_runDownload(UpdateOffer offer) {
    _downloaded.reset();
    // Progress is reset before the phase changes, so a screen reacting to the new phase does not
    // show the last run's figure.
    _setProgress(0.0);
    _setPhase(Phase::downloading);
    const QPointer<AppUpdate> alive(this);
    // g++ 12 mishandles a temporary lambda inside a co_await expression: name it first.
    std::function<void(double)> progress = [alive](double fraction) {
        if (alive)
            alive->_setProgress(fraction);
    };
    const DownloadOutcome outcome = co_await download(offer, std::move(progress));
    if (!alive)
        co_return;
    if (!outcome.folder) {
        _fail(outcome.error);
        co_return;
    }
    // Filled before the phase signal, whose listeners may call installAndRestart at once.
    _downloaded.emplace(offer, *outcome.folder);
    _setPhase(Phase::downloaded);
}

void AppUpdate::_setPhase(Phase phase) {
    if (_phase == phase)
        return;
    _phase = phase;
    Q_EMIT phaseChanged();
}

void AppUpdate::_setProgress(double progress) {
    if (_progress == progress)
        return;
    _progress = progress;
    Q_EMIT progressChanged();
}

} // namespace velmora
