// Opening the relay's SQLite file: its checks, its tables and the conversion of older files.
#include "relay_key_seal.h"
#include "relay_store.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <atomic>

namespace velmora::relay {
namespace {

// Long enough to ride out a checkpoint, short enough that a file held by another process
// answers 503 at once instead of stalling every connection.
constexpr char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=100";
// Sealed in the file at its making: a store key that does not open it is the wrong one.
const QString kKeyCheckLabel = QStringLiteral("velmora relay store key check");

const char* const kPragmas[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    // Freed rows are zeroed, so neither a forgotten facility nor a converted key leaves traces.
    "PRAGMA secure_delete=ON",
};

const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value BLOB NOT NULL)",
    // `used`: when the facility was made or its last device left, in ms.
    "CREATE TABLE IF NOT EXISTS facilities (grp TEXT PRIMARY KEY, key BLOB NOT NULL,"
    " version INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS devices (grp TEXT NOT NULL, dev TEXT NOT NULL, name TEXT NOT NULL,"
    " loc TEXT NOT NULL, plat TEXT NOT NULL, push INTEGER NOT NULL, seen INTEGER NOT NULL,"
    " PRIMARY KEY (grp, dev))",
    "CREATE TABLE IF NOT EXISTS alarms (grp TEXT NOT NULL, alarm TEXT NOT NULL, pkt TEXT NOT NULL,"
    " since INTEGER NOT NULL, PRIMARY KEY (grp, alarm))",
    "CREATE TABLE IF NOT EXISTS acks (grp TEXT NOT NULL, alarm TEXT NOT NULL, dev TEXT NOT NULL,"
    " pkt TEXT NOT NULL, PRIMARY KEY (grp, alarm, dev))",
    // Wrappers accepted lately, by their time, group and the first 64 bits of their MAC.
    "CREATE TABLE IF NOT EXISTS accepted (ts INTEGER NOT NULL, grp TEXT NOT NULL,"
    " mac INTEGER NOT NULL, PRIMARY KEY (ts, grp, mac)) WITHOUT ROWID",
    // `seen_active`: the alarm was active here when it was cleared.
    "CREATE TABLE IF NOT EXISTS cleared (grp TEXT NOT NULL, alarm TEXT NOT NULL,"
    " pkt TEXT NOT NULL, at INTEGER NOT NULL, seen_active INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (grp, alarm))",
};

// The first schema had no meta table and kept relay keys in clear.
const char* const kFromFirstSchema[] = {
    "ALTER TABLE facilities ADD COLUMN used INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE cleared ADD COLUMN seen_active INTEGER NOT NULL DEFAULT 0",
};

QString errorOf(const QSqlQuery& query) {
    return query.lastError().text();
}

std::optional<QVariant> valueOf(QSqlDatabase db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return std::nullopt;
    return query.value(0);
}

} // namespace

std::unique_ptr<RelayStore> RelayStore::open(const QString& file, QByteArrayView storeKey,
                                             QString& error) {
    if (storeKey.size() != kStoreKeyBytes) {
        error = QStringLiteral("no store key of %1 bytes").arg(kStoreKeyBytes);
        return nullptr;
    }
    static std::atomic<int> counter{0};
    const auto name = QStringLiteral("velmora-relay-%1").arg(++counter);
    std::unique_ptr<RelayStore> store(new RelayStore(name, storeKey.toByteArray()));
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QString::fromLatin1(kConnectOptions));
        if (!db.open()) {
            error =
                QStringLiteral("cannot open the database %1: %2").arg(file, db.lastError().text());
            return nullptr;
        }
    }
    if (const auto why = store->_setUp(file)) {
        error = *why;
        return nullptr;
    }
    return store;
}

std::optional<QString> RelayStore::_setUp(const QString& file) {
    auto db = _db();
    QSqlQuery check(db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        return QStringLiteral("cannot read the database %1: %2").arg(file, errorOf(check));
    const QString verdict = check.next() ? check.value(0).toString() : QString();
    if (verdict != QLatin1String("ok"))
        return QStringLiteral("the database %1 is damaged (integrity check: %2); restore it from "
                              "a backup or move it away")
            .arg(file, verdict);
    check.finish();

    const auto cannotWrite = [&file](const QSqlQuery& query) {
        return QStringLiteral("cannot write the database %1: %2").arg(file, errorOf(query));
    };
    const bool hasMeta =
        valueOf(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'meta'"))
            .value_or(0)
            .toInt() > 0;
    const bool hasTables =
        valueOf(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'facilities'"))
            .value_or(0)
            .toInt() > 0;
    int version = hasTables ? 1 : 0;
    if (hasMeta) {
        version = valueOf(db, QStringLiteral("SELECT value FROM meta WHERE name = 'schema'"))
                      .value_or(0)
                      .toInt();
    }
    if (version > kSchemaVersion)
        return QStringLiteral("the database %1 was written by a newer relay (schema %2)")
            .arg(file)
            .arg(version);

    QSqlQuery query(db);
    for (const char* pragma : kPragmas) {
        if (!query.exec(QString::fromLatin1(pragma)))
            return cannotWrite(query);
    }
    // The write lock first: a file that cannot be written says so here, not at the first alarm.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return cannotWrite(query);
    for (const char* table : kTables) {
        if (!query.exec(QString::fromLatin1(table)))
            return cannotWrite(query);
    }
    if (const auto why = _migrate(version, file)) {
        query.exec(QStringLiteral("ROLLBACK"));
        return why;
    }
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('schema', ?)"));
    query.addBindValue(kSchemaVersion);
    if (!query.exec() || !query.exec(QStringLiteral("COMMIT"))) {
        const auto why = cannotWrite(query);
        query.exec(QStringLiteral("ROLLBACK"));
        return why;
    }
    // The clear keys of a converted file may still sit in its write-ahead log.
    if (version == 1 && !query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        return cannotWrite(query);
    return std::nullopt;
}

// Inside the set-up's transaction; what went wrong, if anything.
std::optional<QString> RelayStore::_migrate(int fromVersion, const QString& file) {
    auto db = _db();
    QSqlQuery query(db);
    const auto cannotWrite = [&file, &query] {
        return QStringLiteral("cannot write the database %1: %2").arg(file, errorOf(query));
    };
    if (fromVersion == kSchemaVersion) {
        const auto sealed = valueOf(db, QStringLiteral("SELECT value FROM meta WHERE name = "
                                                       "'key_check'"));
        if (!sealed || !openRelayKey(_storeKey, kKeyCheckLabel, sealed->toByteArray()))
            return QStringLiteral("the key file is not the one the database %1 was made with")
                .arg(file);
        return std::nullopt;
    }
    if (fromVersion == 1) {
        for (const char* statement : kFromFirstSchema) {
            if (!query.exec(QString::fromLatin1(statement)))
                return cannotWrite();
        }
        std::vector<std::pair<QString, QByteArray>> keys;
        if (!query.exec(QStringLiteral("SELECT grp, key FROM facilities")))
            return cannotWrite();
        while (query.next())
            keys.emplace_back(query.value(0).toString(), query.value(1).toByteArray());
        query.finish();
        for (const auto& [group, key] : keys) {
            const auto sealed = sealRelayKey(_storeKey, group, key);
            query.prepare(QStringLiteral("UPDATE facilities SET key = ? WHERE grp = ?"));
            query.addBindValue(sealed.value_or(QByteArray()));
            query.addBindValue(group);
            if (!sealed || !query.exec())
                return cannotWrite();
        }
    }
    const auto check = sealRelayKey(_storeKey, kKeyCheckLabel, QByteArray(kStoreKeyBytes, '\0'));
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES "
                                 "('key_check', ?)"));
    query.addBindValue(check.value_or(QByteArray()));
    if (!check || !query.exec())
        return cannotWrite();
    return std::nullopt;
}

} // namespace velmora::relay
