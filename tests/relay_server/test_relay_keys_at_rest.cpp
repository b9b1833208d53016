/*
 * Checks that facility keys cannot be read from the relay's database, and that the separate store
 * key file is guarded. The tests search the raw bytes of the SQLite files for a key, open the
 * database on a connection of their own, and try to sign requests with what they find there. One
 * test writes a database in the older layout by hand and follows it through conversion and a
 * restart. The last one calls loadOrCreateStoreKey() directly, without a server.
 */
#include "relay_fixture.h"
#include "store_key_file.h"

#include <QFile>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <sys/stat.h>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

// The bytes of the database and of the files SQLite keeps beside it.
QByteArray bytesOnDisk(const QString& database) {
    // In WAL mode a committed row may sit in the -wal file until a checkpoint, so the main file
    // alone could miss a key. A file that is absent adds nothing.
    QByteArray all;
    for (const auto& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile file(database + suffix);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Looks for the key raw, as base64 and as lower-case hex, so a key that was merely encoded is
// found as well.
bool holdsKey(const QByteArray& bytes, const RelayFacility& facility) {
    return bytes.contains(facility.key) || bytes.contains(facility.key.toBase64()) ||
           bytes.contains(facility.key.toHex());
}

// Runs `work` on its own connection to `file`, closed again before it returns.
template <typename Work> auto withDatabase(const QString& file, Work work) {
    const QString name = QStringLiteral("keys-at-rest-test");
    // The inner lambda ends the life of the `db` handle before removeDatabase() runs; Qt warns
    // that the connection is still in use if a handle outlives it. `work` must therefore return
    // plain values, not a query or a handle. The connection name is fixed, so calls must not be
    // nested.
    auto result = [&] {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        EXPECT_TRUE(db.open());
        auto value = work(db);
        db.close();
        return value;
    }();
    QSqlDatabase::removeDatabase(name);
    return result;
}

TEST_F(RelayServerTest, ACopyOfTheDatabaseAloneCannotActForAFacility) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    ASSERT_EQ(event(facility, "alarm", "a-1", "dev-a", "QUxBUk0x").status, 200);
    const QString file = dir(QStringLiteral("relay.sqlite"));
    EXPECT_FALSE(holdsKey(bytesOnDisk(file), facility));

    const QString copy = dir(QStringLiteral("copy.sqlite"));
    // The server is still running, so the latest commits may be only in the -wal file, which has
    // to travel with the copy. SQLite can rebuild the -shm file from it.
    for (const auto& suffix : {QString(), QStringLiteral("-wal")})
        QFile::copy(file + suffix, copy + suffix);
    const QByteArray sealed = withDatabase(copy, [&](QSqlDatabase db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT key FROM facilities WHERE grp = ?"));
        query.addBindValue(facility.group);
        return query.exec() && query.next() ? query.value(0).toByteArray() : QByteArray();
    });
    // A failed query or a missing row gives an empty value, which would make the checks below pass
    // for nothing.
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(holdsKey(sealed, facility));
    // Whatever of the stored value one signs with, a junk clear of the real alarm fails.
    for (const auto& guess : {sealed, sealed.mid(12, 32), sealed.left(32), sealed.right(32)}) {
        // Keeps the real group name and changes only the key, so the 403 comes from the signature
        // and not from an unknown facility.
        const RelayFacility impostor{guess, facility.group};
        const auto answer = event(impostor, "clear", "a-1", "dev-x", "Sk5L");
        EXPECT_EQ(answer.status, 403);
    }
    EXPECT_EQ(stateOf(facility)["active"].size(), 1u);
    // Closing the last connection normally writes the WAL back into the main file, so the bytes
    // are searched again after shutdown.
    server.reset();
    EXPECT_FALSE(holdsKey(bytesOnDisk(file), facility));
}

TEST_F(RelayServerTest, AFileOfTheFirstSchemaIsConvertedAtStart) {
    server.reset();
    const QString file = dir(QStringLiteral("first.sqlite"));
    const auto facility = RelayFacility::random();
    // Stores the facility key as it is, together with version 7, one device and one alarm. Any
    // failing statement returns false, so a half-built file stops the test at the assertion below.
    const bool made = withDatabase(file, [&](QSqlDatabase db) {
        QSqlQuery query(db);
        for (const char* sql : {
                 "PRAGMA journal_mode=WAL",
                 "CREATE TABLE facilities (grp TEXT PRIMARY KEY, key BLOB NOT NULL,"
                 " version INTEGER NOT NULL)",
                 "CREATE TABLE devices (grp TEXT NOT NULL, dev TEXT NOT NULL, name TEXT NOT NULL,"
                 " loc TEXT NOT NULL, plat TEXT NOT NULL, push INTEGER NOT NULL,"
                 " seen INTEGER NOT NULL, PRIMARY KEY (grp, dev))",
                 "CREATE TABLE alarms (grp TEXT NOT NULL, alarm TEXT NOT NULL, pkt TEXT NOT NULL,"
                 " since INTEGER NOT NULL, PRIMARY KEY (grp, alarm))",
                 "CREATE TABLE acks (grp TEXT NOT NULL, alarm TEXT NOT NULL, dev TEXT NOT NULL,"
                 " pkt TEXT NOT NULL, PRIMARY KEY (grp, alarm, dev))",
                 "CREATE TABLE cleared (grp TEXT NOT NULL, alarm TEXT NOT NULL,"
                 " pkt TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (grp, alarm))",
             }) {
            if (!query.exec(QString::fromLatin1(sql)))
                return false;
        }
        query.prepare(QStringLiteral("INSERT INTO facilities VALUES (?, ?, 7)"));
        query.addBindValue(facility.group);
        query.addBindValue(facility.key);
        if (!query.exec())
            return false;
        query.prepare(QStringLiteral("INSERT INTO devices VALUES (?, 'dev-a', 'Ana', 'Room',"
                                     " 'desktop', 0, ?)"));
        query.addBindValue(facility.group);
        query.addBindValue(kStartMs);
        if (!query.exec())
            return false;
        query.prepare(QStringLiteral("INSERT INTO alarms VALUES (?, 'a-1', 'QUxBUk0x', ?)"));
        query.addBindValue(facility.group);
        query.addBindValue(kStartMs);
        return query.exec();
    });
    ASSERT_TRUE(made);
    // Proves that holdsKey() finds the key in this file before conversion; without it, the later
    // negative checks would show nothing.
    ASSERT_TRUE(holdsKey(bytesOnDisk(file), facility));

    databaseFile = file;
    startServer();
    // Replacing the row would not be enough: SQLite can leave old content in freed space and in
    // the WAL, and this searches those bytes too.
    EXPECT_FALSE(holdsKey(bytesOnDisk(file), facility));
    const auto state = stateOf(facility);
    EXPECT_EQ(state["v"], 7);
    ASSERT_EQ(state["devices"].size(), 1u);
    EXPECT_EQ(state["devices"][0]["name"], "Ana");
    ASSERT_EQ(state["active"].size(), 1u);
    EXPECT_EQ(state["active"][0]["pkt"], "QUxBUk0x");
    // Signed with the facility's original key, so its acceptance shows that the conversion kept
    // the key usable and did not just remove it.
    EXPECT_EQ(event(facility, "clear", "a-1", "dev-a", "Q0xFQVIx").status, 200);
    server.reset();
    EXPECT_FALSE(holdsKey(bytesOnDisk(file), facility));
    EXPECT_EQ(withDatabase(file,
                           [](QSqlDatabase db) {
                               QSqlQuery query(db);
                               return query.exec(QStringLiteral(
                                          "SELECT value FROM meta WHERE name = 'schema'")) &&
                                              query.next()
                                          ? query.value(0).toInt()
                                          : 0;
                           }),
              2);
    // Converted once: it starts again as it is.
    startServer();
    // The clear sent before the restart is still there, so the second start kept the converted
    // data.
    EXPECT_EQ(stateOf(facility)["cleared"].size(), 1u);
}

TEST(StoreKeyFile, IsMadeForItsOwnerAloneAndReadBackAsItWas) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("relay-store.key"));
    QString error;
    const auto made = relay::loadOrCreateStoreKey(file, error);
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(made->size(), 32);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permissions: read
    // and write for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The second call on the same path must return the stored key, and a new path a different one;
    // a fixed key would pass the first check and fail the second.
    EXPECT_EQ(relay::loadOrCreateStoreKey(file, error), made);
    EXPECT_NE(relay::loadOrCreateStoreKey(dir.filePath(QStringLiteral("other.key")), error), made);

    struct Case {
        const char* name;
        QByteArray content;
        QFile::Permissions permissions;
        QString error;
    };
    const QString bad = dir.filePath(QStringLiteral("bad.key"));
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    // The first row holds a real key in base64 and expects the complaint about permissions. The
    // third is valid base64 of the wrong length, so decoding alone is not enough to be accepted.
    const Case cases[] = {
        {"readable by its group", made->toBase64() + '\n', owner | QFile::ReadGroup,
         QStringLiteral("the key file %1 may be read by others than its owner; chmod 600 it")
             .arg(bad)},
        {"not base64", "not a key\n", owner,
         QStringLiteral("the key file %1 holds no key of this relay (base64 of 32 bytes)")
             .arg(bad)},
        {"16 bytes", QByteArray(16, 'k').toBase64(), owner,
         QStringLiteral("the key file %1 holds no key of this relay (base64 of 32 bytes)")
             .arg(bad)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a new file, so neither content nor permissions are left over from
        // the case before.
        QFile::remove(bad);
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        ASSERT_TRUE(QFile::setPermissions(bad, c.permissions));
        EXPECT_FALSE(relay::loadOrCreateStoreKey(bad, error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace velmora::test
