/*
 * Pins the text of the Windows helper script and of the commands around it, so these tests run on
 * any platform without executing anything. helperScript() is compared with a list of expected
 * lines built from the same inputs, once joined and once split. The wait line, the hidden start
 * and the path of the unpacker are checked separately, with apostrophes as the main quoting
 * hazard.
 */
#include "update/windows_script.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Expected wait for process 4242. The name is compared too, because Windows may have given the id
// to another process by then. It waits up to 30000 ms, then logs, kills and waits up to 5000 ms
// more. $env:LOG comes from the script's "set LOG" line, which therefore has to stand earlier.
const QString kWait =
    QStringLiteral("powershell.exe -NoProfile -NonInteractive -Command \"$p = Get-Process -Id 4242 "
                   "-ErrorAction SilentlyContinue; if ($p -and $p.ProcessName -eq 'sondrel') { if "
                   "(-not $p.WaitForExit(30000)) { Add-Content -LiteralPath $env:LOG -Value 'the "
                   "old app did not exit after 30 seconds, ending it'; $p.Kill(); [void]"
                   "$p.WaitForExit(5000) } }\"");

TEST(WindowsScript, TheWaitLine) {
    EXPECT_EQ(waitLine(4242, QStringLiteral("sondrel")), kWait);
}

TEST(WindowsScript, SeventeenLinesByteForByte) {
    struct Case {
        const char* name;
        InstallerInputs inputs;
        QStringList lines;
    };
    // In order: app folder, build, settings file, log file, process id, source folder and staged
    // folder. The source is a subfolder of staged here, while the second set of inputs copies from
    // a folder of its own.
    const InstallerInputs plain{
        QStringLiteral("C:\\Program Files\\Sondrel"),
        202701010000,
        QStringLiteral("C:\\Users\\ana\\AppData\\Roaming\\Sondrel\\settings.json"),
        QStringLiteral("C:\\Users\\ana\\AppData\\Roaming\\Sondrel\\update\\update.log"),
        4242,
        QStringLiteral("C:\\Users\\ana\\AppData\\Roaming\\Sondrel\\update\\staged\\s"),
        QStringLiteral("C:\\Users\\ana\\AppData\\Roaming\\Sondrel\\update\\staged")};
    InstallerInputs apostrophe = plain;
    apostrophe.appDir = QStringLiteral("D:\\O'Neil's apps");
    apostrophe.sourceDir = QStringLiteral("D:\\data\\update\\staged");
    // Build number and wait line are written out as constants, so inputs passed here must keep
    // build 202701010000 and process id 4242; just the paths vary.
    const auto linesOf = [](const InstallerInputs& in) {
        // "if errorlevel N" is true for N and above. Robocopy reports success with codes below 8,
        // so 8 is the limit for a failed copy. Six pings take about five seconds and stand in for
        // the wait when PowerShell fails. The empty quotes after start are the window title;
        // without them the quoted path would be taken as the title. The final empty string makes
        // the joined text end in a line break.
        return QStringList{
            QStringLiteral("@echo off"),
            QStringLiteral("setlocal"),
            QStringLiteral("set \"LOG=") + in.logPath + QStringLiteral("\""),
            QStringLiteral("echo ==== %DATE% %TIME% update to build 202701010000 >> \"%LOG%\""),
            kWait,
            QStringLiteral("if errorlevel 1 ping -n 6 127.0.0.1 >nul"),
            QStringLiteral("if exist \"") + in.settingsPath + QStringLiteral("\" copy /Y \"") +
                in.settingsPath + QStringLiteral("\" \"") + in.settingsPath +
                QStringLiteral(".before-update\" >> \"%LOG%\" 2>&1"),
            QStringLiteral("robocopy \"") + in.sourceDir + QStringLiteral("\" \"") + in.appDir +
                QStringLiteral("\" /E /R:10 /W:1 /NFL /NDL /NJH /NP >> \"%LOG%\" 2>&1"),
            QStringLiteral("if errorlevel 8 ("),
            QStringLiteral("  echo COPY FAILED, robocopy answered %ERRORLEVEL% >> \"%LOG%\""),
            QStringLiteral(") else ("),
            QStringLiteral("  echo files copied >> \"%LOG%\""),
            QStringLiteral(")"),
            QStringLiteral("start \"\" \"") + in.appDir + QStringLiteral("\\sondrel.exe\""),
            QStringLiteral("rmdir /S /Q \"") + in.stagedDir +
                QStringLiteral("\" >> \"%LOG%\" 2>&1"),
            QStringLiteral("echo done >> \"%LOG%\""),
            QString(),
        };
    };
    const Case cases[] = {
        {"plain paths", plain, linesOf(plain)},
        {"an apostrophe in the folder", apostrophe, linesOf(apostrophe)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = helperScript(c.inputs);
        // Sixteen lines of script and the empty string after the last line break.
        ASSERT_EQ(c.lines.size(), 17);
        EXPECT_EQ(script.split(QStringLiteral("\r\n")), c.lines);
        EXPECT_EQ(script, c.lines.join(QStringLiteral("\r\n")));
        EXPECT_TRUE(script.endsWith(QLatin1String("echo done >> \"%LOG%\"\r\n")));
        // Equal counts mean that no line feed stands without its carriage return.
        EXPECT_EQ(script.count(QLatin1Char('\n')), script.count(QStringLiteral("\r\n")));
    }
    // The one line the table does not spell out by hand.
    EXPECT_EQ(
        helperScript(plain).split(QStringLiteral("\r\n"))[7],
        QStringLiteral("robocopy \"C:\\Users\\ana\\AppData\\Roaming\\Sondrel\\update\\staged\\s\" "
                       "\"C:\\Program Files\\Sondrel\" /E /R:10 /W:1 /NFL /NDL /NJH /NP >> "
                       "\"%LOG%\" 2>&1"));
}

TEST(WindowsScript, HiddenStartDoublesApostrophes) {
    struct Case {
        QString path;
        QString command;
    };
    // The path passes through two parsers. PowerShell reads the single-quoted string, where an
    // apostrophe is written twice, so O'Neil becomes O''Neil; the double quotes inside it stay for
    // cmd.exe and keep a path with spaces together.
    const Case cases[] = {
        {QStringLiteral("C:\\data\\update\\apply_update.cmd"),
         QStringLiteral("Start-Process -FilePath cmd.exe -ArgumentList '/c','\"C:\\data\\update\\"
                        "apply_update.cmd\"' -WindowStyle Hidden")},
        {QStringLiteral("C:\\O'Neil\\apply_update.cmd"),
         QStringLiteral("Start-Process -FilePath cmd.exe -ArgumentList '/c','\"C:\\O''Neil\\"
                        "apply_update.cmd\"' -WindowStyle Hidden")},
    };
    for (const auto& c : cases) {
        const QStringList arguments = launchHiddenArguments(c.path);
        // The first five arguments are the same for every path; the sixth is the whole command as
        // one string.
        EXPECT_EQ(arguments.mid(0, 5),
                  (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                               QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"),
                               QStringLiteral("-Command")}));
        ASSERT_EQ(arguments.size(), 6);
        EXPECT_EQ(arguments[5], c.command);
    }
}

TEST(WindowsScript, TheUnpackerFollowsSystemRoot) {
    EXPECT_EQ(windowsUnpacker(QStringLiteral("D:\\Win")),
              QStringLiteral("D:\\Win\\System32\\tar.exe"));
    // Without a SystemRoot value the usual C:\Windows is taken.
    EXPECT_EQ(windowsUnpacker(std::nullopt), QStringLiteral("C:\\Windows\\System32\\tar.exe"));
}

} // namespace
} // namespace velmora
