#include "file_bytes.h"
#include "run_task.h"
#include "security/sha256.h"
#include "update_fixture.h"
#include "zip_maker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <functional>

namespace velmora {
namespace {

using test::DownloadSiteStandIn;

// The whole way on Linux: the offer's archive from the site, the script written and started,
// the quit asked for; the script then copies the new build in and starts it.
TEST(UpdateRun, DownloadInstallAndRestart) {
    test::UpdateFixture f;
    const QString marker = f.folder.filePath(QStringLiteral("restarted"));
    const QString settings = QDir(f.dataDir).filePath(QStringLiteral("settings.json"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"name\":\"Ana\"}");
    }
    // "$PWD" is expanded when the program runs, so the marker proves the restart and also tells in
    // which folder it happened.
    const QByteArray program = "#!/bin/sh\necho \"$PWD\" > '" + marker.toUtf8() + "'\n";
    DownloadSiteStandIn::File archive;
    // The program sits one folder down and brings a file in a subfolder, so the copy must start at
    // the program's folder and include what lies below it.
    archive.body = test::makeZip(f.folder.path(), {{QStringLiteral("sondrel-1.2/sondrel"), program},
                                                   {QStringLiteral("sondrel-1.2/lib/a.txt"), "a"}});
    ASSERT_FALSE(archive.body.isEmpty());
    f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), archive);
    const UpdateOffer offer{202701010000, QStringLiteral("1.2.0"),
                            QStringLiteral("sondrel-1.2.0.zip"), hexOf(sha256(archive.body)),
                            archive.body.size()};

    // Checked first, so that a folder unfit for the update shows up here and not as a puzzling
    // failure of the script.
    ASSERT_TRUE(f.update->canUpdateInPlace());
    const DownloadOutcome downloaded = runTask(f.update->download(offer, nullptr));
    ASSERT_TRUE(downloaded.folder) << downloaded.error.toStdString();
    // An empty string means that the script was started and the quit asked for; a failure would
    // give its reason.
    EXPECT_EQ(runTask(f.update->applyAndRestart(offer, *downloaded.folder)), QString());
    EXPECT_EQ(f.quits, 1);

    // This process is not named sondrel, so the script does not wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    // echo ends the line with a newline, which trimmed() removes before the comparison. The
    // program must be started in the installation folder.
    EXPECT_EQ(readFileBytes(marker).trimmed(), f.appDir.toUtf8());
    EXPECT_EQ(readFileBytes(QDir(f.appDir).filePath(QStringLiteral("sondrel"))), program);
    EXPECT_EQ(readFileBytes(QDir(f.appDir).filePath(QStringLiteral("lib/a.txt"))), "a");
    EXPECT_EQ(readFileBytes(settings + QStringLiteral(".before-update")), "{\"name\":\"Ana\"}");
    const QString log = QDir(f.dataDir).filePath(QStringLiteral("update/update.log"));
    // The marker shows that the new program ran, not that the script has finished. The log and the
    // staging folder are looked at after the script's last line is there.
    QTRY_VERIFY_WITH_TIMEOUT(readFileBytes(log).endsWith("done\n"), 10000);
    const QList<QByteArray> lines = readFileBytes(log).trimmed().split('\n');
    // The final newline is trimmed off here, so the split gives just the three lines.
    ASSERT_EQ(lines.size(), 3) << readFileBytes(log).toStdString();
    EXPECT_TRUE(lines[0].endsWith(" update to build 202701010000"));
    EXPECT_EQ(lines[1], "files copied");
    EXPECT_EQ(lines[2], "done");
    EXPECT_FALSE(QFileInfo::exists(QDir(f.dataDir).filePath(QStringLiteral("update/staged"))));
    std::printf("%s", readFileBytes(log).constData());
}

// Each step of the installation that can fail says why and changes nothing: no quit, the
// installed program as it was.
TEST(UpdateRun, AFailingInstallStepSaysWhyAndChangesNothing) {
    struct Case {
        const char* what;
        // Spoils the step; gets the data folder and the downloaded folder.
        std::function<void(test::UpdateFixture&, const QString& data, QString& downloaded)> spoil;
        // Compared as the start of the message, since the reasons that end in a colon go on with
        // text that depends on the run.
        const char* reason;
    };
    const Case cases[] = {
        {"a file stands where the update folder goes",
         [](test::UpdateFixture&, const QString& data, QString&) {
             // Opening for writing creates an empty file named "update", and no folder of that
             // name can then be made beside it.
             QFile blocker(QDir(data).filePath(QStringLiteral("update")));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         "the update folder cannot be made: "},
        {"the downloaded program is gone",
         [](test::UpdateFixture&, const QString&, QString& downloaded) {
             ASSERT_TRUE(QDir(downloaded).removeRecursively());
         },
         "the downloaded program is gone: "},
        {"a folder stands where the script goes",
         [](test::UpdateFixture&, const QString& data, QString&) {
             // mkpath() makes the update folder too, so that step still succeeds. A folder cannot
             // be opened for writing as a file, so writing the script is what fails.
             ASSERT_TRUE(
                 QDir().mkpath(QDir(data).filePath(QStringLiteral("update/apply_update.sh"))));
         },
         "the installer script cannot be written: "},
        {"the script cannot be started",
         [](test::UpdateFixture& f, const QString&, QString&) { f.scriptStarts = false; },
         "the installer script could not be started"},
    };
    for (const Case& c : cases) {
        test::UpdateFixture f;
        const QString installed = QDir(f.appDir).filePath(QStringLiteral("sondrel"));
        {
            QFile file(installed);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Known bytes that differ from the downloaded program's, so a copy that ran by mistake
            // would show.
            file.write("the installed program");
        }
        QString downloaded = f.folder.filePath(QStringLiteral("new"));
        ASSERT_TRUE(QDir().mkpath(downloaded));
        {
            QFile file(QDir(downloaded).filePath(QStringLiteral("sondrel")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        // Comes after both programs are in place, because one of the rows deletes the downloaded
        // folder again. An ASSERT that fails inside the function leaves just that function, and
        // the test goes on.
        c.spoil(f, f.dataDir, downloaded);
        // Hash and size stay blank: the folder is handed over directly, so no download compares
        // them.
        const UpdateOffer offer{202701010000, QStringLiteral("1.2.0"),
                                QStringLiteral("sondrel-1.2.0.zip"), QString(), 0};
        const QString reason = runTask(f.update->applyAndRestart(offer, downloaded));
        EXPECT_TRUE(reason.startsWith(QLatin1String(c.reason)))
            << c.what << ": " << reason.toStdString();
        EXPECT_EQ(f.quits, 0) << c.what;
        QTest::qWait(200); // a script started by mistake would have begun copying by now
        EXPECT_EQ(readFileBytes(installed), "the installed program") << c.what;
    }
}

// The same through the update's own state, as the dialog of a build without one sees it.
TEST(UpdateRun, AnInstallThatFailsEndsInTheFailedPhase) {
    test::UpdateFixture f;
    DownloadSiteStandIn::File archive;
    archive.body = test::makeZip(f.folder.path(), {{QStringLiteral("sondrel"), "new"}});
    ASSERT_FALSE(archive.body.isEmpty());
    nlohmann::ordered_json object = test::validSignedObject();
    // Hash and size must be set before the object is signed, because the signature covers its
    // text. The template's values, 64 times "a" and 1234, do not fit this archive.
    object["zip_sha256"] = hexOf(sha256(archive.body)).toStdString();
    object["zip_size"] = archive.body.size();
    f.site.put(QStringLiteral("/download/quorvik_linux-x64.json"),
               {200, test::signedCertificate(f.sessionKey, test::textOf(object))});
    f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), archive);
    // The offer comes from the signed certificate, so check() has to finish before downloadOffer()
    // has something to fetch.
    runTask(f.update->check());
    f.update->downloadOffer();
    QTRY_COMPARE_WITH_TIMEOUT(f.update->phase(), AppUpdate::Phase::downloaded, 10000);

    // Switched off after the download is complete, so that the installation is the step that
    // fails.
    f.scriptStarts = false;
    f.update->installAndRestart();
    QTRY_COMPARE_WITH_TIMEOUT(f.update->phase(), AppUpdate::Phase::failed, 5000);
    EXPECT_EQ(f.update->error(), QStringLiteral("the installer script could not be started"));
    EXPECT_EQ(f.quits, 0);
    f.update->installAndRestart(); // the failed download is not kept for another try
    // Gives a second installation, if one had been started, time to ask for the quit before the
    // count is read again.
    QTest::qWait(100);
    EXPECT_EQ(f.quits, 0);
}

// What the update dialog sees: the phase, the progress and the error of a download.
TEST(UpdateRun, PhaseProgressAndErrorFollowTheDownload) {
    test::UpdateFixture f;
    DownloadSiteStandIn::File archive;
    archive.body = test::makeZip(f.folder.path(), {{QStringLiteral("sondrel"), "new"}});
    ASSERT_FALSE(archive.body.isEmpty());
    nlohmann::ordered_json object = test::validSignedObject();
    object["zip_sha256"] = hexOf(sha256(archive.body)).toStdString();
    object["zip_size"] = archive.body.size();
    f.site.put(QStringLiteral("/download/quorvik_linux-x64.json"),
               {200, test::signedCertificate(f.sessionKey, test::textOf(object))});
    f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), archive);

    f.update->downloadOffer(); // nothing on offer yet
    // Without an offer the call changes nothing, and the phase does not pass through failed.
    EXPECT_EQ(f.update->phase(), AppUpdate::Phase::idle);
    runTask(f.update->check());
    ASSERT_TRUE(f.update->hasOffer());

    f.update->downloadOffer();
    // Read with no event loop run in between: the phase must change within the call itself, so
    // that a dialog can react at once.
    EXPECT_EQ(f.update->phase(), AppUpdate::Phase::downloading);
    QTRY_COMPARE_WITH_TIMEOUT(f.update->phase(), AppUpdate::Phase::downloaded, 10000);
    EXPECT_EQ(f.update->progress(), 1.0);
    EXPECT_TRUE(f.update->error().isEmpty());

    // Replaces the archive under the same path. The offer from check() still stands, so the same
    // download can be asked for again and now meets the 404.
    f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), {404, "gone"});
    f.update->downloadOffer();
    QTRY_COMPARE_WITH_TIMEOUT(f.update->phase(), AppUpdate::Phase::failed, 10000);
    EXPECT_EQ(f.update->error(), QStringLiteral("download answered HTTP 404"));
    // The first download had succeeded, but the failed one after it counts: the earlier result
    // must not be installed.
    f.update->installAndRestart(); // only after a finished download
    EXPECT_EQ(f.quits, 0);
}

} // namespace
} // namespace velmora
