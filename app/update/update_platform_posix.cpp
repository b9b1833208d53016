#include "update/posix_script.h"
#include "update/update_platform.h"

#include <QProcess>
#include <QStandardPaths>

namespace velmora::update_platform {

QString programFile() {
    return QStringLiteral("sondrel");
}

QString unpacker() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    // Without a match the bare name is returned, so a missing tool shows up when it is started.
    return found.isEmpty() ? QStringLiteral("bsdtar") : found;
}

QString scriptName() {
    return QStringLiteral("apply_update.sh");
}

QString scriptText(const InstallerInputs& inputs) {
    return posixInstallerScript(inputs);
}

QString nativePath(const QString& path) {
    return path;
}

QCoro::Task<bool> launchScript(QString scriptPath) {
    co_return QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath});
}

} // namespace velmora::update_platform
