/*
 * Builds the command texts of a Windows update as strings, without starting or reading anything
 * itself. helperScript puts waitLine's PowerShell command ahead of the backup and the copy, so
 * files are replaced after the old process has had its time to end. launchHiddenArguments wraps a
 * script's path for a start without a window.
 */
#include "update/windows_script.h"

namespace velmora {

QString waitLine(qint64 processId, const QString& processName) {
    // The name is compared as well as the id, since Windows reuses ids and another program may
    // hold this one by now. The strings inside use single quotes because the whole command sits in
    // double quotes.
    const QStringList parts = {
        QStringLiteral("$p = Get-Process -Id ") + QString::number(processId) +
            QStringLiteral(" -ErrorAction SilentlyContinue;"),
        QStringLiteral("if ($p -and $p.ProcessName -eq '") + processName + QStringLiteral("') {"),
        QStringLiteral("if (-not $p.WaitForExit(30000)) {"),
        QStringLiteral("Add-Content -LiteralPath $env:LOG"),
        QStringLiteral("-Value 'the old app did not exit after 30 seconds, ending it';"),
        QStringLiteral("$p.Kill(); [void]$p.WaitForExit(5000) } }"),
    };
    return QStringLiteral("powershell.exe -NoProfile -NonInteractive -Command \"") +
           parts.join(QLatin1Char(' ')) + QLatin1Char('"');
}

QString helperScript(const InstallerInputs& in) {
    const QString& settings = in.settingsPath;
    // LOG is set before waitLine because its PowerShell inherits it as $env:LOG. Robocopy answers
    // 1 to 7 without a failed copy, so only 8 and above is logged as one. The start follows either
    // branch, so the program comes back even after a failed copy.
    const QStringList lines = {
        QStringLiteral("@echo off"),
        QStringLiteral("setlocal"),
        QStringLiteral("set \"LOG=") + in.logPath + QStringLiteral("\""),
        QStringLiteral("echo ==== %DATE% %TIME% update to build ") + QString::number(in.build) +
            QStringLiteral(" >> \"%LOG%\""),
        waitLine(in.processId, QStringLiteral("sondrel")),
        QStringLiteral("if errorlevel 1 ping -n 6 127.0.0.1 >nul"),
        QStringLiteral("if exist \"") + settings + QStringLiteral("\" copy /Y \"") + settings +
            QStringLiteral("\" \"") + settings +
            QStringLiteral(".before-update\" >> \"%LOG%\" 2>&1"),
        QStringLiteral("robocopy \"") + in.sourceDir + QStringLiteral("\" \"") + in.appDir +
            QStringLiteral("\" /E /R:10 /W:1 /NFL /NDL /NJH /NP >> \"%LOG%\" 2>&1"),
        QStringLiteral("if errorlevel 8 ("),
        QStringLiteral("  echo COPY FAILED, robocopy answered %ERRORLEVEL% >> \"%LOG%\""),
        QStringLiteral(") else ("),
        QStringLiteral("  echo files copied >> \"%LOG%\""),
        QStringLiteral(")"),
        QStringLiteral("start \"\" \"") + in.appDir + QStringLiteral("\\sondrel.exe\""),
        QStringLiteral("rmdir /S /Q \"") + in.stagedDir + QStringLiteral("\" >> \"%LOG%\" 2>&1"),
        QStringLiteral("echo done >> \"%LOG%\""),
        QString(),
    };
    // The empty last entry gives "echo done" its own CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

QStringList launchHiddenArguments(const QString& scriptPath) {
    QString escaped = scriptPath;
    // Inside PowerShell's single quotes a quote is written twice: C:\it's\a.cmd becomes
    // C:\it''s\a.cmd. The double quotes added below keep a path with spaces in one piece for cmd.
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),
            QStringLiteral("-WindowStyle"),
            QStringLiteral("Hidden"),
            QStringLiteral("-Command"),
            QStringLiteral("Start-Process -FilePath cmd.exe -ArgumentList '/c','\"") + escaped +
                QStringLiteral("\"' -WindowStyle Hidden")};
}

QString windowsUnpacker(const std::optional<QString>& systemRoot) {
    return systemRoot.value_or(QStringLiteral("C:\\Windows")) +
           QStringLiteral("\\System32\\tar.exe");
}

} // namespace velmora
