/*
 * Writes the update script to disk and lets Wine's cmd.exe run it, then judges the run only by
 * what is left there. The test lays out a data folder, an app folder and a staged version under a
 * temporary root, and gives the script their drive Z paths while its own checks use the Unix
 * paths. The log, the settings backup and the staged folder are read once Wine has finished.
 */
#include "file_bytes.h"
#include "update/windows_script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace velmora {
namespace {

// The folder as Wine's cmd.exe sees it: the Unix root is drive Z.
QString onDriveZ(const QString& path) {
    // On Unix toNativeSeparators leaves the slashes alone, so the replace does the work: "/tmp/a
    // b" becomes "Z:\tmp\a b".
    return QStringLiteral("Z:") +
           QDir::toNativeSeparators(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Wine runs cmd.exe, copy and rmdir for real; PowerShell is missing there and robocopy a stub
// that copies nothing, so this shows the quoting, the log, the backup and the clean-up, and
// that a failed copy is logged and the script goes on.
TEST(WindowsScriptUnderWine, LogsBacksUpAndCleansUp) {
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
        GTEST_SKIP() << "wine is not installed (scripts/deps.sh installs it)";
    QTemporaryDir root;
    // The apostrophe and the space end up in each path given to the script, so a quoting mistake
    // there makes the checks below fail.
    const QDir top(root.filePath(QStringLiteral("O'Neil files")));
    const QString data = top.filePath(QStringLiteral("data"));
    const QString staged = data + QStringLiteral("/update/staged");
    ASSERT_TRUE(QDir().mkpath(staged + QStringLiteral("/sondrel-1.2")));
    ASSERT_TRUE(QDir().mkpath(top.filePath(QStringLiteral("app dir"))));
    {
        // The inner block closes the file, which flushes its content before the script has to back
        // it up.
        QFile settings(data + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("{\"name\":\"Ana\"}");
    }
    const InstallerInputs inputs{onDriveZ(top.filePath(QStringLiteral("app dir"))),
                                 202701010000,
                                 onDriveZ(data + QStringLiteral("/settings.json")),
                                 onDriveZ(data + QStringLiteral("/update/update.log")),
                                 4242,
                                 onDriveZ(staged + QStringLiteral("/sondrel-1.2")),
                                 onDriveZ(staged)};
    const QString script = data + QStringLiteral("/update/apply_update.cmd");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(helperScript(inputs).toUtf8());
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the Wine prefix lie in the temporary root, so the run starts from a new prefix and
    // leaves the user's own one unchanged.
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("WINEPREFIX"), root.filePath(QStringLiteral("prefix")));
    environment.insert(QStringLiteral("WINEARCH"), QStringLiteral("win64"));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // Turning off mscoree and mshtml keeps Wine from offering to install Mono and Gecko while it
    // sets up the new prefix.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    environment.remove(QStringLiteral("DISPLAY"));
    QDir().mkpath(root.filePath(QStringLiteral("home")));
    QProcess wine;
    wine.setProcessEnvironment(environment);
    wine.start(QStringLiteral("wine"),
               {QStringLiteral("cmd"), QStringLiteral("/c"), onDriveZ(script)});
    // The limit is two minutes because the first start also has to create the prefix. A wine that
    // fails to start ends the test here too.
    ASSERT_TRUE(wine.waitForFinished(120000));
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});

    const QByteArray log = readFileBytes(data + QStringLiteral("/update/update.log"));
    // Trimming comes first, as a final newline would otherwise give an empty last line and the
    // check for "done" would look at that.
    const QList<QByteArray> lines = log.trimmed().split('\n');
    ASSERT_GE(lines.size(), 3) << log.toStdString();
    EXPECT_TRUE(lines.first().startsWith("==== ")) << log.toStdString();
    EXPECT_TRUE(lines.first().contains(" update to build 202701010000")) << log.toStdString();
    // Either outcome of the copy passes, so the test holds with a robocopy that copies nothing as
    // well as with one that works.
    EXPECT_TRUE(log.contains("COPY FAILED, robocopy answered ") || log.contains("files copied"))
        << log.toStdString();
    EXPECT_EQ(lines.last().trimmed(), "done");
    EXPECT_EQ(readFileBytes(data + QStringLiteral("/settings.json.before-update")),
              "{\"name\":\"Ana\"}");
    // The log and the script sit one level above the staged folder, so they outlast its removal.
    EXPECT_FALSE(QFileInfo::exists(staged));
}

} // namespace
} // namespace velmora
