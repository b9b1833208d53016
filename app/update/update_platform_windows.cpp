#include "core/later_deleter.h"
#include "update/update_platform.h"
#include "update/windows_script.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace velmora::update_platform {

QString programFile() {
    return QStringLiteral("sondrel.exe");
}

QString unpacker() {
    const auto environment = QProcessEnvironment::systemEnvironment();
    const QString name = QStringLiteral("SystemRoot");
    // A missing variable goes on as nullopt, not as an empty string, which would yield
    // \System32\tar.exe.
    return windowsUnpacker(environment.contains(name) ? std::optional(environment.value(name))
                                                      : std::nullopt);
}

QString scriptName() {
    return QStringLiteral("apply_update.cmd");
}

QString scriptText(const InstallerInputs& inputs) {
    return helperScript(inputs);
}

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QCoro::Task<bool> launchScript(QString scriptPath) {
    const LaterPtr<QProcess> powershell(new QProcess);
    const QStringList arguments = launchHiddenArguments(scriptPath);
    const bool started =
        co_await qCoro(powershell.get()).start(QStringLiteral("powershell.exe"), arguments);
    const bool ended = started && co_await qCoro(powershell.get()).waitForFinished(15000);
    if (ended && powershell->exitStatus() == QProcess::NormalExit && powershell->exitCode() == 0)
        co_return true;
    if (started && !ended)
        powershell->kill();
    const QStringList fallback = {QStringLiteral("/c"), scriptPath};
    co_return QProcess::startDetached(QStringLiteral("cmd.exe"), fallback);
}

} // namespace velmora::update_platform
