/*
 * Checks that a relay whose store cannot be written refuses changes with 503, still answers reads
 * and leaves the stored data as it was, and that it does not start on a database it cannot use.
 * Each test calls seed(), which keeps the resulting state in `seeded`. The first two then break
 * the store, send the requests of changes(), mend the store and restart the relay to compare. The
 * third stops the server, spoils the file in one way at a time and puts a good copy back after
 * each.
 */
#include "private_mounts.h"
#include "relay_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <functional>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

const Json kStoreUnavailable{{"error", "relay store unavailable"}};

// A facility with one device and one active alarm, and every request that would change it.
class RelayStoreFailureTest : public RelayServerTest {
protected:
    // Must run while the store works, because the state it reads back is the reference for the
    // later comparisons. The clear of a-0, an alarm never raised, puts an entry among the cleared
    // ones besides the active a-1.
    void seed() {
        ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
        ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
        ASSERT_EQ(event(facility, "clear", "a-0", "dev-a", "Q0xFQVIw").status, 200);
        seeded = stateOf(facility);
    }

    // The request is held as a function so that it is sent when the loop reaches it, with the
    // store already broken, and not when the list is built.
    struct Change {
        const char* name;
        std::function<RelayAnswer()> request;
    };
    // The functions capture `this`, so the list must not outlive the fixture. The requests are
    // independent of each other only as long as they are refused: an unregistration that went
    // through would change the facility for those after it.
    std::vector<Change> changes() {
        return {
            {"a new device", [this] { return registerDevice(facility, "dev-b"); }},
            {"a renamed device", [this] { return registerDevice(facility, "dev-a", "Ana M"); }},
            {"an unregistration",
             [this] {
                 return client->post(QStringLiteral("/v1/unregister"), facility,
                                     {{"dev", "dev-a"}});
             }},
            {"a new alarm",
             [this] { return event(facility, "alarm", "a-2", "dev-a", "QUxBUk0y"); }},
            {"an acknowledgement",
             [this] { return event(facility, "ack", "a-1", "dev-b", "QUNLMQ=="); }},
            {"a clear", [this] { return event(facility, "clear", "a-1", "dev-a", "Q0xFQVIx"); }},
            {"a new facility", [this] { return registerDevice(RelayFacility::random(), "x"); }},
        };
    }

    // Every change is refused as unserved, each within a second, and none of them is stored.
    void expectEveryChangeRefused() {
        for (const auto& change : changes()) {
            SCOPED_TRACE(change.name);
            // Measures the whole request, so a relay that waits long for a locked file fails here
            // even if its answer is right.
            QElapsedTimer took;
            took.start();
            const auto answer = change.request();
            EXPECT_LT(took.elapsed(), 1000);
            EXPECT_EQ(answer.status, 503);
            EXPECT_EQ(answer.body, kStoreUnavailable);
        }
    }

    // What is stored once the store works again, as a relay started afresh reads it.
    void expectOnlyTheSeedStored() {
        startServer();
        EXPECT_EQ(stateOf(facility), seeded);
        // The registration that was refused before now succeeds, which shows that the store takes
        // writes again; dev-a and dev-b make the two devices.
        EXPECT_EQ(registerDevice(facility, "dev-b").status, 200);
        EXPECT_EQ(stateOf(facility)["devices"].size(), 2u);
    }

    RelayFacility facility = RelayFacility::random();
    Json seeded;
};

TEST_F(RelayStoreFailureTest, AFullDiskAnswers503AndStoresNothing) {
    if (const auto why = enterPrivateMounts())
        GTEST_SKIP() << *why;
    const QString disk = dir(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    std::string why;
    ASSERT_TRUE(mountSmallDisk(disk, 1024 * 1024, why)) << why;
    // Only the database goes on the small disk, and it has to be named before startServer() opens
    // it.
    databaseFile = disk + QStringLiteral("/relay.sqlite");
    startServer();
    seed();

    QFile filler(disk + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // QFile buffers its writes, so a full disk may show only when flushing. The loop ends at the
    // first short write or failed flush.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    expectEveryChangeRefused();
    // What is stored can still be read: watches and state fetches go on.
    EXPECT_EQ(stateOf(facility), seeded);

    // Gives the disk its room back before the relay is started again and has to store a device.
    ASSERT_TRUE(QFile::remove(filler.fileName()));
    expectOnlyTheSeedStored();
    // The server keeps its database on this disk, so it is stopped before the disk is unmounted.
    server.reset();
    unmount(disk);
}

TEST_F(RelayStoreFailureTest, AFileLockedByAnotherProcessAnswers503AtOnce) {
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        GTEST_SKIP() << "no sqlite3 command (scripts/deps.sh installs it)";
    seed();
    QProcess locker;
    locker.start(sqlite3, {dir(QStringLiteral("relay.sqlite"))});
    ASSERT_TRUE(locker.waitForStarted());
    // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write, and the
    // transaction is left open to hold it. The printed word comes after both statements, so it
    // tells the test when to go on.
    locker.write("BEGIN IMMEDIATE;\nINSERT INTO meta VALUES ('lock', 1);\n.print locked\n");
    QElapsedTimer waited;
    waited.start();
    // Waits in slices of 100 ms for at most 10 seconds. If the time runs out, the assertion below
    // fails and shows what sqlite3 wrote to its error output.
    while (!locker.readAllStandardOutput().contains("locked") && waited.elapsed() < 10000)
        locker.waitForReadyRead(100);
    ASSERT_LT(waited.elapsed(), 10000) << locker.readAllStandardError().toStdString();

    expectEveryChangeRefused();
    EXPECT_EQ(stateOf(facility), seeded);

    locker.closeWriteChannel(); // the open transaction is rolled back as it quits
    // The lock is gone for certain only when the process has ended, so the restart waits for that.
    ASSERT_TRUE(locker.waitForFinished());
    expectOnlyTheSeedStored();
}

TEST_F(RelayStoreFailureTest, RefusesToStartOnAFileItCannotTrust) {
    seed();
    server.reset();
    const QString file = dir(QStringLiteral("relay.sqlite"));
    // ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it. Returns false
    // if the file cannot be opened, the position not reached or the bytes not all written.
    const auto overwrite = [&file](qint64 at, const QByteArray& bytes) {
        QFile database(file);
        return database.open(QIODevice::ReadWrite) && database.seek(at) &&
               database.write(bytes) == bytes.size();
    };
    // `spoil` returns false and may give a reason when it cannot do its work. `mend` stays empty
    // where putting the copy back is enough. `refusal` is the beginning of the expected message,
    // since some go on with details.
    struct Case {
        const char* name;
        std::function<bool(std::string&)> spoil;
        std::function<void()> mend;
        QString refusal;
    };
    const QString copy = dir(QStringLiteral("relay.sqlite.good"));
    // The first case overwrites bytes 4096 to 12287 and leaves the header alone, so the damage is
    // left for the integrity check to find. The second overwrites the 100 bytes of the SQLite
    // header, and the file cannot be read as a database at all.
    const Case cases[] = {
        {"pages overwritten",
         [&](std::string&) { return overwrite(4096, QByteArray(2 * 4096, '\x55')); },
         {},
         QStringLiteral("the database %1 is damaged (integrity check: ").arg(file)},
        {"not a database at all",
         [&](std::string&) { return overwrite(0, QByteArray(100, '\x55')); },
         {},
         QStringLiteral("cannot read the database %1: ").arg(file)},
        {"a read-only file",
         [&](std::string& why) {
             if (const auto no = enterPrivateMounts()) {
                 why = *no;
                 return false;
             }
             return makeReadOnly(file, why);
         },
         [&] { unmount(file); }, QStringLiteral("cannot write the database %1: ").arg(file)},
        {"another store key",
         [&](std::string&) {
             // The file stays untouched here and the key changes instead. `mend` has to put the
             // old key back, or the later starts would fail for this reason and not their own.
             storeKey = QByteArray(32, '\x43');
             return true;
         },
         [&] { storeKey = QByteArray(32, '\x42'); },
         QStringLiteral("the key file is not the one the database %1 was made with").arg(file)},
        {"a newer relay's file",
         [&](std::string&) {
             auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("n"));
             db.setDatabaseName(file);
             const bool done = db.open() && QSqlQuery(db).exec(QStringLiteral(
                                                "UPDATE meta SET value = 3 WHERE name = 'schema'"));
             db.close();
             // Qt wants no QSqlDatabase object left on a connection when it is removed, so the
             // handle is emptied first.
             db = {};
             QSqlDatabase::removeDatabase(QStringLiteral("n"));
             return done;
         },
         {},
         QStringLiteral("the database %1 was written by a newer relay (schema 3)").arg(file)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::copy does not overwrite an existing file, so the copy of the round before has to
        // go first. The same holds for `file` at the end of the round.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        std::string why;
        if (!c.spoil(why)) {
            ADD_FAILURE() << "cannot spoil the file: " << why;
            continue;
        }
        const QString refusal = refusalToStart();
        EXPECT_TRUE(refusal.startsWith(c.refusal)) << refusal.toStdString();
        // Runs before the file is replaced, as the read-only case has a mount on the file that
        // must be taken off first.
        if (c.mend)
            c.mend();
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(copy, file));
    }
    startServer();
    EXPECT_EQ(stateOf(facility), seeded);
}

} // namespace
} // namespace velmora::test
