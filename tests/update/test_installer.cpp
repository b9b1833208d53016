/*
 * Runs the POSIX installer script with /bin/sh on temporary folders, and checks when an update in
 * place is allowed. Small shell scripts play the old and the new program and append to an events
 * file, which shows who ran and in what order. The script learns its paths, the build and the
 * process to wait for from InstallerInputs, and its log is compared line by line. The last two
 * tests cover the paths and folders that rule out an update in place.
 */
#include "file_bytes.h"
#include "update/install_check.h"
#include "update/posix_script.h"
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace velmora {
namespace {

// Makes the missing parent folders first, so callers can name deep paths at once. It answers false
// if the file cannot be opened or takes fewer bytes than given; the file is closed on return, so a
// script can be run right away.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // This sets the whole mode, not just the execute bit: the owner may read, write and run the
    // file, and others get nothing.
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

TEST(Installer, ThePosixScriptReplacesTheProgramAndRestartsIt) {
    QTemporaryDir root;
    // Blanks and apostrophes in every path the script names.
    const QDir top(root.filePath(QStringLiteral("it's here")));
    const QString appDir = top.filePath(QStringLiteral("app dir"));
    const QString dataDir = top.filePath(QStringLiteral("Ana's data"));
    const QString updateDir = QDir(dataDir).filePath(QStringLiteral("update"));
    const QString staged = QDir(updateDir).filePath(QStringLiteral("staged"));
    const QString events = top.filePath(QStringLiteral("events"));
    const QString settings = QDir(dataDir).filePath(QStringLiteral("settings.json"));
    // The path holds an apostrophe and blanks, so the small programs below need it quoted for the
    // shell as well.
    const QByteArray quotedEvents = shQuoted(events).toUtf8();

    // The old program ends a moment after it is told; the new one says that it started.
    ASSERT_TRUE(writeFile(appDir + QStringLiteral("/sondrel"),
                          "#!/bin/sh\nsleep 1\necho old ended >> " + quotedEvents + "\n", true));
    // Absent from the new build. It must survive, because the installer copies over the folder and
    // does not replace it.
    ASSERT_TRUE(writeFile(appDir + QStringLiteral("/kept.txt"), "only in the old build"));
    const QByteArray newProgram = "#!/bin/sh\necho new started >> " + quotedEvents + "\n";
    // The program lies one folder below staged, so the folder to copy from and the folder to
    // remove afterwards differ.
    ASSERT_TRUE(writeFile(staged + QStringLiteral("/sondrel-1.2/sondrel"), newProgram, true));
    ASSERT_TRUE(writeFile(staged + QStringLiteral("/sondrel-1.2/lib/extra.txt"), "new file"));
    ASSERT_TRUE(writeFile(settings, "{\"name\":\"Ana\"}"));

    QProcess old;
    // Really running while the installer starts. Its one-second sleep makes the order of events
    // meaningful: without the wait for its process, "new started" could come first.
    old.start(appDir + QStringLiteral("/sondrel"), {});
    ASSERT_TRUE(old.waitForStarted(5000));

    const InstallerInputs inputs{
        appDir,          202701010000,
        settings,        QDir(updateDir).filePath(QStringLiteral("update.log")),
        old.processId(), staged + QStringLiteral("/sondrel-1.2"),
        staged};
    const QString script = QDir(updateDir).filePath(QStringLiteral("apply_update.sh"));
    // Not marked executable, since the script is handed to /bin/sh as an argument.
    ASSERT_TRUE(writeFile(script, posixInstallerScript(inputs).toUtf8()));

    QProcess installer;
    // Connected before the start, so that the end of a quick script is not missed.
    QSignalSpy finished(&installer, &QProcess::finished);
    installer.start(QStringLiteral("/bin/sh"), {script});
    // The event loop runs meanwhile, so the old program is reaped when it ends.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(installer.exitCode(), 0) << installer.readAllStandardError().toStdString();
    // The restarted program runs on its own and may write its line after the script has ended, so
    // the file is polled.
    QTRY_COMPARE_WITH_TIMEOUT(readFileBytes(events), QByteArray("old ended\nnew started\n"), 5000);

    const QList<QByteArray> log = readFileBytes(inputs.logPath).split('\n');
    // Three lines, each ended by a newline, split into four parts; the last one is empty.
    ASSERT_EQ(log.size(), 4) << readFileBytes(inputs.logPath).toStdString();
    EXPECT_TRUE(log[0].startsWith("==== "));
    EXPECT_TRUE(log[0].endsWith(" update to build 202701010000"));
    EXPECT_EQ(log[1], "files copied");
    EXPECT_EQ(log[2], "done");
    EXPECT_EQ(log[3], "");
    // The settings are copied aside under this suffix with their content unchanged.
    EXPECT_EQ(readFileBytes(settings + QStringLiteral(".before-update")), "{\"name\":\"Ana\"}");
    EXPECT_EQ(readFileBytes(appDir + QStringLiteral("/sondrel")), newProgram);
    EXPECT_EQ(readFileBytes(appDir + QStringLiteral("/lib/extra.txt")), "new file");
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("/kept.txt")));
    // The whole staging folder goes, not just the program's folder within it.
    EXPECT_FALSE(QFileInfo::exists(staged));
}

// The folder to copy from does not exist, so cp fails. The script must log that, carry on to the
// restart and leave the old program in place.
TEST(Installer, ACopyFailureIsLoggedAndTheProgramStillStarts) {
    QTemporaryDir root;
    const QString appDir = root.filePath(QStringLiteral("app"));
    const QString events = root.filePath(QStringLiteral("events"));
    ASSERT_TRUE(writeFile(appDir + QStringLiteral("/sondrel"),
                          "#!/bin/sh\necho old started >> " + shQuoted(events).toUtf8() + "\n",
                          true));
    const InstallerInputs inputs{appDir,
                                 202701010000,
                                 root.filePath(QStringLiteral("settings.json")), // absent
                                 root.filePath(QStringLiteral("update.log")),
                                 0,
                                 root.filePath(QStringLiteral("missing source")),
                                 root.filePath(QStringLiteral("staged"))};
    QProcess installer;
    QSignalSpy finished(&installer, &QProcess::finished);
    installer.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), posixInstallerScript(inputs)});
    ASSERT_TRUE(finished.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(readFileBytes(events), QByteArray("old started\n"), 5000);
    const QList<QByteArray> log = readFileBytes(inputs.logPath).split('\n');
    EXPECT_TRUE(log.contains("COPY FAILED, cp answered 1"))
        << readFileBytes(inputs.logPath).toStdString();
    // The log ends in a newline, so the last part of the split is empty and the last line is the
    // one before it.
    EXPECT_EQ(log.at(log.size() - 2), "done");
    // Without a settings file there is nothing to copy aside, and no empty copy may appear.
    EXPECT_FALSE(QFile::exists(inputs.settingsPath + QStringLiteral(".before-update")));
}

TEST(Installer, InPlaceOnlyWhenEveryScriptPathIsSafeAndTheFolderWritable) {
    struct Case {
        const char* name;
        QString appFolder;  // below the temporary folder
        QString dataFolder; // below the temporary folder
        bool createApp;
        bool inPlace;
    };
    // One unsafe character in either folder is enough to refuse, because the script names paths in
    // both. Blanks and apostrophes are allowed.
    const Case cases[] = {
        {"plain folders", QStringLiteral("app"), QStringLiteral("data"), true, true},
        {"an apostrophe and a blank", QStringLiteral("Ana's app"), QStringLiteral("my data"), true,
         true},
        {"% in the installation", QStringLiteral("a%b"), QStringLiteral("data"), true, false},
        {"\" in the installation", QStringLiteral("a\"b"), QStringLiteral("data"), true, false},
        {"^ in the installation", QStringLiteral("a^b"), QStringLiteral("data"), true, false},
        {"& in the installation", QStringLiteral("a&b"), QStringLiteral("data"), true, false},
        {"! in the installation", QStringLiteral("a!b"), QStringLiteral("data"), true, false},
        {"% in the data folder", QStringLiteral("app"), QStringLiteral("d%a"), true, false},
        {"\" in the data folder", QStringLiteral("app"), QStringLiteral("d\"a"), true, false},
        {"^ in the data folder", QStringLiteral("app"), QStringLiteral("d^a"), true, false},
        {"& in the data folder", QStringLiteral("app"), QStringLiteral("d&a"), true, false},
        {"! in the data folder", QStringLiteral("app"), QStringLiteral("d!a"), true, false},
        {"no installation folder", QStringLiteral("gone"), QStringLiteral("data"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::UpdateFixture f;
        UpdateConfig config = f.config();
        config.appDir = f.folder.filePath(c.appFolder);
        config.dataDir = f.folder.filePath(c.dataFolder);
        // Just the installation folder is made. The data folder need not exist yet, as the rows
        // that expect true show.
        if (c.createApp) {
            ASSERT_TRUE(QDir().mkpath(config.appDir));
        }
        AppUpdate update(config, []() -> QCoro::Task<> { co_return; });
        EXPECT_EQ(update.canUpdateInPlace(), c.inPlace);
        // The test for a writable folder must leave no probe file behind, whatever the answer was.
        EXPECT_FALSE(QFile::exists(QDir(config.appDir).filePath(QStringLiteral(".update_probe"))));
    }
}

TEST(Installer, ScriptSafePaths) {
    for (const char* unsafe : {"%", "\"", "^", "&", "!"})
        EXPECT_FALSE(isScriptSafePath(QStringLiteral("C:\\a") + QLatin1String(unsafe))) << unsafe;
    // Blanks, parentheses, an apostrophe, "#", the drive colon and backslashes all pass, as
    // ordinary Windows paths need them.
    EXPECT_TRUE(isScriptSafePath(QStringLiteral("C:\\Program Files (x86)\\O'Neil #1")));
}

} // namespace
} // namespace velmora
