#include "run_task.h"
#include "security/sha256.h"
#include "update/download.h"
#include "update/unpack.h"
#include "update_fixture.h"
#include "zip_maker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace velmora {
namespace {

using test::DownloadSiteStandIn;
using test::UpdateFixture;

QString staged(const UpdateFixture& f) {
    return QDir(f.dataDir).filePath(QStringLiteral("update/staged"));
}

// A row's expected text has two readings. With a leading "=" the download must succeed and the
// rest names the program's folder below staged; without it the download must fail with this error.
struct DownloadCase {
    const char* name;
    QMap<QString, QByteArray> files; // the archive's content
    QString rename;                  // bsdtar -s over the entry names
    // Runs after the offer was built from the intact archive, so what it changes makes the two
    // disagree. Null leaves them matching, and the archive's content alone decides.
    std::function<void(DownloadSiteStandIn::File&, UpdateOffer&)> serve; // how it goes wrong
    QString expected;    // the error, or the folder below staged (prefixed "=")
    bool prefix = false; // the error only starts so
    std::vector<test::ArchiveLink> links = {};
    QString format = QStringLiteral("zip");
};

const QByteArray kProgram = "#!/bin/sh\necho new\n";

const DownloadCase kDownloads[] = {
    {"the program at the top",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("=")},
    {"the program one folder down",
     {{QStringLiteral("sondrel-1.2/sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("=sondrel-1.2")},
    {"the program two folders down",
     {{QStringLiteral("a/b/sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("the zip holds no sondrel")},
    {"the program in a folder named for cmd",
     {{QStringLiteral("a&b/sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("the zip's program folder has an unsafe name")},
    {"more bytes than the offer says",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     [](DownloadSiteStandIn::File& file, UpdateOffer& offer) {
         // One byte below the real size is the smallest excess there can be, so the limit is
         // tested at its edge.
         offer.zipSize = file.body.size() - 1;
     },
     QStringLiteral("the file is larger than the certificate says")},
    {"fewer bytes than the offer says",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     [](DownloadSiteStandIn::File& file, UpdateOffer& offer) {
         // The site still announces the body's real length, so the transfer itself ends normally.
         // Just the comparison with the offer can tell that ten bytes are missing.
         offer.zipSize = file.body.size() + 10;
     },
     QStringLiteral("the file is %1 bytes, the certificate says %2")},
    {"another hash",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     [](DownloadSiteStandIn::File&, UpdateOffer& offer) {
         // The size is left correct, so the download gets past the size checks and fails at the
         // hash.
         offer.zipSha256 = QString(64, QLatin1Char('0'));
     },
     QStringLiteral("the file does not match the certificate")},
    {"not found",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     [](DownloadSiteStandIn::File& file, UpdateOffer&) { file.status = 404; },
     QStringLiteral("download answered HTTP 404")},
    {"a stalled transfer",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     [](DownloadSiteStandIn::File& file, UpdateOffer&) {
         // The length has to be taken before the body is cut. The site then announces ten bytes
         // more than it sends, and the client waits for them until its stall limit ends the
         // transfer.
         file.announcedLength = file.body.size();
         file.body.chop(10);
     },
     QStringLiteral("no data for 0.3 s")},
    {"an entry with ..",
     {{QStringLiteral("sondrel"), kProgram}},
     QStringLiteral(",^,../,"),
     nullptr,
     QStringLiteral("unpacking failed: the archive holds an entry outside its folder: ../sondrel")},
    {"an absolute entry",
     {{QStringLiteral("sondrel"), kProgram}},
     QStringLiteral(",^,/tmp/velmora-absolute-entry/,"),
     nullptr,
     QStringLiteral("unpacking failed: the archive holds an entry outside its folder: "
                    "/tmp/velmora-absolute-entry/sondrel")},
    {"a symbolic link out of the folder",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("unpacking failed: the archive holds an entry outside its folder: passwd"),
     false,
     {{QStringLiteral("passwd"), QStringLiteral("/etc/passwd")}}},
    {"a symbolic link within the folder",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("unpacking failed: the archive holds an entry outside its folder: again"),
     false,
     {{QStringLiteral("again"), QStringLiteral("sondrel")}}},
    {"a hard link in a tar archive",
     {{QStringLiteral("sondrel"), kProgram}},
     {},
     nullptr,
     QStringLiteral("unpacking failed: the archive holds an entry outside its folder: twin"),
     false,
     {{QStringLiteral("twin"), QStringLiteral("sondrel"), true}},
     QStringLiteral("pax")},
};

TEST(UpdateDownload, SizeHashAndUnpackingDecide) {
    for (const auto& c : kDownloads) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        // Where the entry "../sondrel" would land if it were unpacked from update/staged.
        const QString outside = QDir(f.dataDir).filePath(QStringLiteral("update/sondrel"));
        DownloadSiteStandIn::File file;
        file.body = test::makeZip(f.folder.path(), c.files, c.rename, c.links, c.format);
        ASSERT_FALSE(file.body.isEmpty());
        // Hash and size come from the untouched archive, and the zip name is the last part of the
        // path under which the site serves it.
        UpdateOffer offer{202701010000, QStringLiteral("1.2.0"),
                          QStringLiteral("sondrel-1.2.0.zip"), hexOf(sha256(file.body)),
                          file.body.size()};
        // Must stand between building the offer and put(): put() takes its own copy of the file,
        // so a later change would not reach the site.
        if (c.serve)
            c.serve(file, offer);
        // Counted after the row's change, so it is the number of bytes that the site really sends.
        // The size error quotes it.
        const qint64 sent = file.body.size();
        f.site.put(QStringLiteral("/download/sondrel-1.2.0.zip"), file);

        QList<double> progress;
        const DownloadOutcome outcome =
            runTask(f.update->download(offer, [&progress](double p) { progress.append(p); }));

        // The zip must be gone from the update folder after a success as well as after a failure.
        EXPECT_FALSE(
            QFile::exists(QDir(f.dataDir).filePath(QStringLiteral("update/sondrel-1.2.0.zip"))));
        // This path and the next one are where the ".." and the absolute entry point. They are
        // checked for all rows, so an error message alone does not pass if a file was written
        // anyway.
        EXPECT_FALSE(QFile::exists(outside));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/velmora-absolute-entry/sondrel")));
        // relativeFilePath() answers "." for the folder itself, so a bare "=" is compared with
        // "."; "=sondrel-1.2" is compared with "sondrel-1.2".
        if (c.expected.startsWith(QLatin1Char('='))) {
            ASSERT_TRUE(outcome.folder) << outcome.error.toStdString();
            EXPECT_EQ(QDir(staged(f)).relativeFilePath(*outcome.folder),
                      c.expected.mid(1).isEmpty() ? QStringLiteral(".") : c.expected.mid(1));
            ASSERT_FALSE(progress.isEmpty());
            EXPECT_EQ(progress.last(), 1.0);
        } else {
            EXPECT_FALSE(outcome.folder);
            // Just the row with too few bytes has placeholders. For a body of 300 bytes it expects
            // "the file is 300 bytes, the certificate says 310".
            const QString expected = c.expected.contains(QLatin1String("%1"))
                                         ? c.expected.arg(sent).arg(offer.zipSize)
                                         : c.expected;
            EXPECT_EQ(outcome.error, expected);
        }
    }
}

TEST(UpdateDownload, AnotherDownloadEmptiesTheStagingFolder) {
    UpdateFixture f;
    const QString leftover = QDir(staged(f)).filePath(QStringLiteral("old/sondrel"));
    QDir().mkpath(QFileInfo(leftover).path());
    // The temporary QFile closes at the end of the statement and leaves an empty file behind,
    // which is enough to see whether the folder gets emptied.
    QFile(leftover).open(QIODevice::WriteOnly);
    DownloadSiteStandIn::File file;
    file.body = test::makeZip(f.folder.path(), {{QStringLiteral("new/sondrel"), kProgram}});
    f.site.put(QStringLiteral("/download/u.zip"), file);
    const UpdateOffer offer{202701010000, QStringLiteral("1"), QStringLiteral("u.zip"),
                            hexOf(sha256(file.body)), file.body.size()};
    const DownloadOutcome outcome = runTask(f.update->download(offer, nullptr));
    ASSERT_TRUE(outcome.folder) << outcome.error.toStdString();
    // The new archive has its own top folder, so the leftover under "old" would survive if
    // unpacking merely added files.
    EXPECT_TRUE(outcome.folder->endsWith(QLatin1String("/new")));
    EXPECT_FALSE(QFile::exists(leftover));
}

TEST(UpdateDownload, TheWorkerHashesAsSha256) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 3,145,735 bytes: several megabytes, and 7 bytes past a multiple of 1 MiB. Reading in blocks
    // of a power of two from 8 bytes up therefore ends in a partial block, which must be hashed
    // too.
    const QByteArray bytes(3 * 1024 * 1024 + 7, 'v');
    file.write(bytes);
    // Closing flushes the buffered bytes. The hash is taken by path, so it would otherwise miss
    // them.
    file.close();
    EXPECT_EQ(runTask(sha256HexOfFile(path)), hexOf(sha256(bytes)));
    // A file that cannot be read gives no value, not the hash of empty input.
    EXPECT_EQ(runTask(sha256HexOfFile(dir.filePath(QStringLiteral("missing")))), std::nullopt);
}

TEST(UpdateDownload, EntriesThatLeaveTheFolder) {
    struct Case {
        QString entry;
        bool contained;
    };
    // Dots inside a name, as in "a..b", are harmless, but a whole ".." component is refused even
    // where the path would end inside: "a\..\x" resolves to "x" and still counts as leaving.
    // Backslashes separate like slashes, and a drive letter makes a path absolute.
    const Case cases[] = {
        {QStringLiteral("sondrel"), true},       {QStringLiteral("dir/sondrel"), true},
        {QStringLiteral("a..b/c"), true},        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("\\Windows\\x"), false}, {QStringLiteral("C:/x"), false},
        {QStringLiteral("../x"), false},         {QStringLiteral("a/../../x"), false},
        {QStringLiteral("a\\..\\x"), false},     {QStringLiteral(".."), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isContainedEntry(c.entry), c.contained) << c.entry.toStdString();
}

// Lines of bsdtar's long listing, which Windows' tar.exe shares.
TEST(UpdateDownload, OnlyFilesAndFoldersAreEntriesOfTheirOwn) {
    // The first character gives the kind: "-" and "d" pass, while links, devices and pipes do not.
    // A hard link shows "h" before the permissions of an ordinary file, so the permissions cannot
    // tell it apart. An empty line has no kind and is refused.
    const struct {
        const char* line;
        bool plain;
    } cases[] = {
        {"-rw-r--r--  0 0      0           3 Jan  1 22:05 sondrel", true},
        {"drwxr-xr-x  0 0      0           0 Jan  1 22:05 d/", true},
        {"lrwxrwxrwx  0 0      0           0 Jan  1 22:05 link -> /etc/passwd", false},
        {"hrw-r--r--  0 root   root        0 Jan  1 22:05 hard link to sondrel", false},
        {"crw-r--r--  0 root   root        0 Jan  1 22:05 tty", false},
        {"prw-r--r--  0 root   root        0 Jan  1 22:05 fifo", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlainEntryKind(QByteArrayView(c.line)), c.plain) << c.line;
}

} // namespace
} // namespace velmora
