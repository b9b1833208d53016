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
    const QByteArray program = "#!/bin/sh\necho \"$PWD\" > '" + marker.toUtf8() + "'\n";
    DownloadSiteStandIn::File archive;
    archive.body = test::makeZip(f.folder.path(), {{QStringLiteral("sondrel-1.2/sondrel"), program},
                                                   {QStringLiteral("sondrel-1.2/lib/a.txt"), "a"}});
    ASSERT_FALSE(archive.body.isEmpty());
    f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), archive);
    const UpdateOffer offer{202701010000, QStringLiteral("1.2.0"),
                            QStringLiteral("sondrel-1.2.0.zip"), hexOf(sha256(archive.body)),
                            archive.body.size()};

    ASSERT_TRUE(f.update->canUpdateInPlace());
    const DownloadOutcome downloaded = runTask(f.update->download(offer, nullptr));
    ASSERT_TRUE(downloaded.folder) << downloaded.error.toStdString();
    runTask(f.update->applyAndRestart(offer, *downloaded.folder));
    EXPECT_EQ(f.quits, 1);

    // This process is not named sondrel, so the script does not wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    EXPECT_EQ(readFileBytes(marker).trimmed(), f.appDir.toUtf8());
    EXPECT_EQ(readFileBytes(QDir(f.appDir).filePath(QStringLiteral("sondrel"))), program);
    EXPECT_EQ(readFileBytes(QDir(f.appDir).filePath(QStringLiteral("lib/a.txt"))), "a");
    EXPECT_EQ(readFileBytes(settings + QStringLiteral(".before-update")), "{\"name\":\"Ana\"}");
    const QString log = QDir(f.dataDir).filePath(QStringLiteral("update/update.log"));
    QTRY_VERIFY_WITH_TIMEOUT(readFileBytes(log).endsWith("done\n"), 10000);
    const QList<QByteArray> lines = readFileBytes(log).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << readFileBytes(log).toStdString();
    EXPECT_TRUE(lines[0].endsWith(" update to build 202701010000"));
    EXPECT_EQ(lines[1], "files copied");
    EXPECT_EQ(lines[2], "done");
    EXPECT_FALSE(QFileInfo::exists(QDir(f.dataDir).filePath(QStringLiteral("update/staged"))));
    std::printf("%s", readFileBytes(log).constData());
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
    EXPECT_EQ(f.update->phase(), AppUpdate::Phase::idle);
    runTask(f.update->check());
    ASSERT_TRUE(f.update->hasOffer());

    f.update->downloadOffer();
    EXPECT_EQ(f.update->phase(), AppUpdate::Phase::downloading);
    QTRY_COMPARE_WITH_TIMEOUT(f.update->phase(), AppUpdate::Phase::downloaded, 10000);
    EXPECT_EQ(f.update->progress(), 1.0);
    EXPECT_TRUE(f.update->error().isEmpty());

    f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), {404, "gone"});
    f.update->downloadOffer();
    QTRY_COMPARE_WITH_TIMEOUT(f.update->phase(), AppUpdate::Phase::failed, 10000);
    EXPECT_EQ(f.update->error(), QStringLiteral("download answered HTTP 404"));
    f.update->installAndRestart(); // only after a finished download
    EXPECT_EQ(f.quits, 0);
}

} // namespace
} // namespace velmora
