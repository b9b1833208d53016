/*
 * Keeps facilities, devices, alarms, acknowledgements and clears in SQLite, with a version number
 * per facility that rises by one for each change a watch should see. A write that can wake watches
 * runs its rows and the _bump in one Transaction and returns true only when both went through.
 * addFacility and touchDevice stand apart: the first sets version 1, the second leaves the version
 * alone. After open(), SQL goes through _run, which prepares a statement once and reuses it, so a
 * result must be read to its end before the same statement runs again.
 */
#include "relay_store.h"

#include <QVariant>
#include <QtSql/QSqlQuery>

#include <atomic>
#include <initializer_list>

namespace velmora::relay {
namespace {

// Runs at every open; IF NOT EXISTS leaves the rows of an earlier run in place. INSERT OR IGNORE
// and OR REPLACE further down rely on these primary keys to tell a repeat from a new row.
const char* const kSchema[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=NORMAL",
    "CREATE TABLE IF NOT EXISTS facilities (grp TEXT PRIMARY KEY, key BLOB NOT NULL,"
    " version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices (grp TEXT NOT NULL, dev TEXT NOT NULL, name TEXT NOT NULL,"
    " loc TEXT NOT NULL, plat TEXT NOT NULL, push INTEGER NOT NULL, seen INTEGER NOT NULL,"
    " PRIMARY KEY (grp, dev))",
    "CREATE TABLE IF NOT EXISTS alarms (grp TEXT NOT NULL, alarm TEXT NOT NULL, pkt TEXT NOT NULL,"
    " since INTEGER NOT NULL, PRIMARY KEY (grp, alarm))",
    "CREATE TABLE IF NOT EXISTS acks (grp TEXT NOT NULL, alarm TEXT NOT NULL, dev TEXT NOT NULL,"
    " pkt TEXT NOT NULL, PRIMARY KEY (grp, alarm, dev))",
    "CREATE TABLE IF NOT EXISTS cleared (grp TEXT NOT NULL, alarm TEXT NOT NULL,"
    " pkt TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (grp, alarm))",
};

// A failed statement is not active and so counts as no change.
bool changedRows(const QSqlQuery& query) {
    return query.isActive() && query.numRowsAffected() > 0;
}

// Commits when it reaches the end of its scope with `commit()` called, else rolls back.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : _db(std::move(db)) { _open = _db.transaction(); }
    ~Transaction() {
        if (_open)
            _db.rollback();
    }
    bool commit() {
        _open = false;
        return _db.commit();
    }

private:
    QSqlDatabase _db;
    bool _open = false;
};

} // namespace

std::unique_ptr<RelayStore> RelayStore::open(const QString& file) {
    static std::atomic<int> counter{0};
    // Qt keeps connections by name for the whole process, so each store needs a name of its own; a
    // reused one would replace the other's connection.
    const auto name = QStringLiteral("velmora-relay-%1").arg(++counter);
    // Made before the connection, so that an early return below closes and removes it through the
    // destructor. By then the inner block has let go of its db handle, as removeDatabase() needs.
    std::unique_ptr<RelayStore> store(new RelayStore(name));
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            return nullptr;
        for (const char* statement : kSchema) {
            if (!QSqlQuery(db).exec(QString::fromLatin1(statement)))
                return nullptr;
        }
    }
    return store;
}

RelayStore::RelayStore(QString connectionName) : _connectionName(std::move(connectionName)) {}

RelayStore::~RelayStore() {
    // Queries must go before their connection, since removeDatabase() expects none to be left in
    // use.
    _statements.clear();
    _db().close();
    QSqlDatabase::removeDatabase(_connectionName);
}

QSqlDatabase RelayStore::_db() const {
    return QSqlDatabase::database(_connectionName, false);
}

// Gives back the shared statement itself. The values must match the question marks in number and
// order, as they are bound by position from 0. A failure is not reported here: changedRows() then
// gives false and next() finds no row.
QSqlQuery& RelayStore::_run(const char* sql, std::initializer_list<QVariant> values) {
    auto& statement = _statements[sql];
    if (!statement) {
        statement = std::make_unique<QSqlQuery>(_db());
        statement->prepare(QString::fromLatin1(sql));
    }
    int index = 0;
    for (const auto& value : values)
        statement->bindValue(index++, value);
    statement->exec();
    return *statement;
}

int RelayStore::_count(const char* sql, std::initializer_list<QVariant> values) {
    auto& query = _run(sql, values);
    const int result = query.next() ? query.value(0).toInt() : 0;
    // Resets the cached statement, so it holds no read open while later writes commit.
    query.finish();
    return result;
}

// Called inside the caller's transaction and after a row has changed, so that the version and the
// rows are stored together or not at all.
bool RelayStore::_bump(const QString& group) {
    return changedRows(_run("UPDATE facilities SET version = version + 1 WHERE grp = ?", {group}));
}

std::optional<QByteArray> RelayStore::facilityKey(const QString& group) {
    if (const auto it = _keys.constFind(group); it != _keys.constEnd())
        return *it;
    auto& query = _run("SELECT key FROM facilities WHERE grp = ?", {group});
    std::optional<QByteArray> key;
    // Cached from the first hit on, which stays right because nothing here updates or deletes a
    // facility's key. An unknown group is not cached, so it is found as soon as addFacility has
    // stored it.
    if (query.next())
        key = _keys[group] = query.value(0).toByteArray();
    query.finish();
    return key;
}

int RelayStore::facilityCount() {
    return _count("SELECT COUNT(*) FROM facilities", {});
}

// The primary key makes this fail for a group that exists. Starting at 1 keeps a new facility
// apart from the 0 that version() gives for an unknown one.
bool RelayStore::addFacility(const QString& group, const QByteArray& key) {
    return changedRows(
        _run("INSERT INTO facilities (grp, key, version) VALUES (?, ?, 1)", {group, key}));
}

int RelayStore::deviceCount(const QString& group) {
    return _count("SELECT COUNT(*) FROM devices WHERE grp = ?", {group});
}

bool RelayStore::hasDevice(const QString& group, const QString& dev) {
    return _count("SELECT COUNT(*) FROM devices WHERE grp = ? AND dev = ?", {group, dev}) > 0;
}

bool RelayStore::saveDevice(const QString& group, const DeviceRecord& device) {
    Transaction transaction(_db());
    // A device that is listed as it was only gets its last contact refreshed.
    const bool same = _count("SELECT COUNT(*) FROM devices WHERE grp = ? AND dev = ? AND name = ?"
                             " AND loc = ? AND plat = ? AND push = ?",
                             {group, device.dev, device.name, device.location, device.platform,
                              int(device.push)}) > 0;
    // On failure the early return leaves the transaction uncommitted, and its destructor rolls
    // back.
    if (!_run("INSERT OR REPLACE INTO devices (grp, dev, name, loc, plat, push, seen)"
              " VALUES (?, ?, ?, ?, ?, ?, ?)",
              {group, device.dev, device.name, device.location, device.platform, int(device.push),
               device.seenMs})
             .isActive())
        return false;
    const bool changed = !same && _bump(group);
    // commit() has to stand first: an unchanged device still needs its new contact time stored,
    // and with changed in front its false would skip the commit.
    return transaction.commit() && changed;
}

bool RelayStore::removeDevice(const QString& group, const QString& dev) {
    Transaction transaction(_db());
    const bool changed =
        changedRows(_run("DELETE FROM devices WHERE grp = ? AND dev = ?", {group, dev})) &&
        _bump(group);
    return transaction.commit() && changed;
}

// No bump, so contact alone wakes no watch; an unlisted device matches no row.
void RelayStore::touchDevice(const QString& group, const QString& dev, qint64 seenMs) {
    _run("UPDATE devices SET seen = ? WHERE grp = ? AND dev = ?", {seenMs, group, dev});
}

int RelayStore::alarmCount(const QString& group) {
    return _count("SELECT COUNT(*) FROM alarms WHERE grp = ?", {group});
}

int RelayStore::clearedCount(const QString& group) {
    return _count("SELECT COUNT(*) FROM cleared WHERE grp = ?", {group});
}

int RelayStore::ackCount(const QString& group, const QString& alarm) {
    return _count("SELECT COUNT(*) FROM acks WHERE grp = ? AND alarm = ?", {group, alarm});
}

bool RelayStore::hasAck(const QString& group, const QString& alarm, const QString& dev) {
    return _count("SELECT COUNT(*) FROM acks WHERE grp = ? AND alarm = ? AND dev = ?",
                  {group, alarm, dev}) > 0;
}

bool RelayStore::isActive(const QString& group, const QString& alarm) {
    return _count("SELECT COUNT(*) FROM alarms WHERE grp = ? AND alarm = ?", {group, alarm}) > 0;
}

bool RelayStore::isCleared(const QString& group, const QString& alarm) {
    return _count("SELECT COUNT(*) FROM cleared WHERE grp = ? AND alarm = ?", {group, alarm}) > 0;
}

bool RelayStore::raiseAlarm(const QString& group, const QString& alarm, const QString& pkt,
                            qint64 atMs) {
    // While a clear is on record, a raise that arrives late cannot bring the alarm back. A repeat
    // of an active one keeps the first packet and time.
    if (isActive(group, alarm) || isCleared(group, alarm))
        return false;
    Transaction transaction(_db());
    const bool changed =
        changedRows(_run("INSERT INTO alarms (grp, alarm, pkt, since) VALUES (?, ?, ?, ?)",
                         {group, alarm, pkt, atMs})) &&
        _bump(group);
    return transaction.commit() && changed;
}

bool RelayStore::ackAlarm(const QString& group, const QString& alarm, const QString& dev,
                          const QString& pkt) {
    if (!isActive(group, alarm))
        return false;
    Transaction transaction(_db());
    // A second acknowledgement from the same device is ignored: zero rows, no bump, and the first
    // packet stays.
    const bool changed =
        changedRows(_run("INSERT OR IGNORE INTO acks (grp, alarm, dev, pkt) VALUES (?, ?, ?, ?)",
                         {group, alarm, dev, pkt})) &&
        _bump(group);
    return transaction.commit() && changed;
}

// Also records the clear of an alarm that is not active, which makes a later raise of it do
// nothing.
bool RelayStore::clearAlarm(const QString& group, const QString& alarm, const QString& pkt,
                            qint64 atMs) {
    Transaction transaction(_db());
    const bool wasActive =
        changedRows(_run("DELETE FROM alarms WHERE grp = ? AND alarm = ?", {group, alarm}));
    // No foreign key removes these with the alarm. Left behind, they would show up again if the
    // alarm were raised after its clear is forgotten.
    _run("DELETE FROM acks WHERE grp = ? AND alarm = ?", {group, alarm});
    const bool newClear =
        changedRows(_run("INSERT OR IGNORE INTO cleared (grp, alarm, pkt, at) VALUES (?, ?, ?, ?)",
                         {group, alarm, pkt, atMs}));
    // One step for both: clearing an active alarm at version 4 gives 5, not 6. A repeated clear
    // changes no row and leaves the version as it is.
    const bool changed = (wasActive || newClear) && _bump(group);
    return transaction.commit() && changed;
}

bool RelayStore::forgetClearsBefore(const QString& group, qint64 ms) {
    // Every request asks; reading first keeps the common case free of a write.
    if (_count("SELECT COUNT(*) FROM cleared WHERE grp = ? AND at < ?", {group, ms}) == 0)
        return false;
    Transaction transaction(_db());
    // A clear made exactly at ms stays. However many rows go, the version rises once.
    const bool changed =
        changedRows(_run("DELETE FROM cleared WHERE grp = ? AND at < ?", {group, ms})) &&
        _bump(group);
    return transaction.commit() && changed;
}

qint64 RelayStore::version(const QString& group) {
    auto& query = _run("SELECT version FROM facilities WHERE grp = ?", {group});
    const qint64 version = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return version;
}

FacilityState RelayStore::state(const QString& group) {
    FacilityState state;
    // Read first, so the version is never newer than the rows that follow.
    state.version = version(group);

    auto& devices = _run("SELECT dev, name, loc, plat, push, seen FROM devices WHERE grp = ?"
                         " ORDER BY dev",
                         {group});
    while (devices.next()) {
        state.devices.push_back({devices.value(0).toString(), devices.value(1).toString(),
                                 devices.value(2).toString(), devices.value(3).toString(),
                                 devices.value(4).toInt() != 0, devices.value(5).toLongLong()});
    }
    devices.finish();

    auto& alarms =
        _run("SELECT alarm, pkt FROM alarms WHERE grp = ? ORDER BY since, alarm", {group});
    while (alarms.next())
        state.active.push_back({alarms.value(0).toString(), alarms.value(1).toString(), {}});
    alarms.finish();
    auto& acks = _run("SELECT alarm, dev, pkt FROM acks WHERE grp = ? ORDER BY dev", {group});
    while (acks.next()) {
        const auto alarm = acks.value(0).toString();
        // Acknowledgements of the whole facility come in one query and are matched to their alarms
        // here; one without an active alarm is left out.
        for (auto& active : state.active) {
            if (active.alarm == alarm)
                active.acks.emplace_back(acks.value(1).toString(), acks.value(2).toString());
        }
    }
    acks.finish();

    auto& cleared =
        _run("SELECT alarm, pkt FROM cleared WHERE grp = ? ORDER BY at, alarm", {group});
    while (cleared.next())
        state.cleared.emplace_back(cleared.value(0).toString(), cleared.value(1).toString());
    cleared.finish();
    return state;
}

} // namespace velmora::relay
