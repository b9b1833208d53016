/*
 * Writes the installer as sh text, one list entry per line or joined piece of a line. Paths enter
 * it only through shQuoted, numbers go in bare. The program is started and the staging folder
 * removed whether or not the copy succeeded; the log tells the two cases apart.
 */
#include "update/posix_script.h"

#include <QStringList>

namespace velmora {

QString shQuoted(const QString& text) {
    QString quoted = text;
    // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
    // quote added and the word reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString posixInstallerScript(const InstallerInputs& in) {
    const QString pid = QString::number(in.processId);
    const QString settings = shQuoted(in.settingsPath);
    // The suffix is added before quoting, so that path and suffix form one word.
    const QString backup = shQuoted(in.settingsPath + QStringLiteral(".before-update"));
    const QString program = shQuoted(in.appDir + QStringLiteral("/sondrel"));
    // 300 rounds of 0.1 s make the 30 seconds, and 50 more rounds give a killed process 5 seconds
    // to vanish. A process that is gone reads as an empty name, which ends the wait. "copied=$?"
    // must directly follow cp, or it would hold another command's status. The "/." copies the
    // folder's contents, hidden files included, rather than the folder itself. The program starts
    // in a background subshell, so the script goes on to the cleanup without waiting for it.
    const QStringList lines = {
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("LOG=") + shQuoted(in.logPath),
        QStringLiteral("export LOG"),
        QStringLiteral("echo \"==== $(date) update to build ") + QString::number(in.build) +
            QStringLiteral("\" >> \"$LOG\""),
        // The old process counts only while it still runs under the program's name.
        QStringLiteral("running() { [ \"$(cat /proc/") + pid +
            QStringLiteral("/comm 2>/dev/null)\" = sondrel ]; }"),
        QStringLiteral("waited=0"),
        QStringLiteral("while running && [ $waited -lt 300 ]; do sleep 0.1; "
                       "waited=$((waited + 1)); done"),
        QStringLiteral("if running; then"),
        QStringLiteral("  echo 'the old app did not exit after 30 seconds, ending it' >> \"$LOG\""),
        QStringLiteral("  kill -9 ") + pid + QStringLiteral(" 2>/dev/null"),
        QStringLiteral("  waited=0"),
        QStringLiteral("  while running && [ $waited -lt 50 ]; do sleep 0.1; "
                       "waited=$((waited + 1)); done"),
        QStringLiteral("fi"),
        QStringLiteral("if [ -e ") + settings + QStringLiteral(" ]; then cp -f ") + settings +
            QLatin1Char(' ') + backup + QStringLiteral(" >> \"$LOG\" 2>&1; fi"),
        QStringLiteral("cp -R -f ") + shQuoted(in.sourceDir + QStringLiteral("/.")) +
            QLatin1Char(' ') + shQuoted(in.appDir) + QStringLiteral(" >> \"$LOG\" 2>&1"),
        QStringLiteral("copied=$?"),
        QStringLiteral("if [ $copied -ne 0 ]; then"),
        QStringLiteral("  echo \"COPY FAILED, cp answered $copied\" >> \"$LOG\""),
        QStringLiteral("else"),
        QStringLiteral("  echo 'files copied' >> \"$LOG\""),
        QStringLiteral("fi"),
        QStringLiteral("(cd ") + shQuoted(in.appDir) + QStringLiteral(" && nohup ") + program +
            QStringLiteral(" > /dev/null 2>&1 &)"),
        QStringLiteral("rm -rf ") + shQuoted(in.stagedDir) + QStringLiteral(" >> \"$LOG\" 2>&1"),
        QStringLiteral("echo done >> \"$LOG\""),
        QString(),
    };
    // The empty last entry ends the text with a newline.
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
