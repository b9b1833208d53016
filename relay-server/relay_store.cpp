/*
 * Keeps facilities with their devices, alarms, acknowledgements and clears in SQLite tables keyed
 * by group. Public calls reach the tables through `_run`, which caches prepared statements and
 * turns the first error into a flag that makes later statements do nothing. A mutator puts its
 * writes and the version bump in one `Transaction`, which commits only while that flag is down.
 * Opened keys and byte totals are also cached in memory, and a write adjusts those caches only
 * after its commit. The flag stays up until `takeFailure` clears it, except that best-effort
 * writes drop failures of their own.
 */
#include "relay_store.h"

#include "relay_key_seal.h"

#include <QVariant>
#include <QtSql/QSqlQuery>

#include <initializer_list>

namespace velmora::relay {
namespace {

// The inactive query that `_run` gives after a failure counts as no change, and so does an `INSERT
// OR IGNORE` that met an existing row and affected 0 rows.
bool changedRows(const QSqlQuery& query) {
    return query.isActive() && query.numRowsAffected() > 0;
}

// Has to agree with `length(pkt)` in `storedBytes`, because a cached total is raised by this
// figure instead of being summed again.
qint64 bytesOf(const QString& pkt) {
    return pkt.size(); // base64: one byte a character
}

} // namespace

// Commits when `commit()` is called with no statement failed since it began, else rolls back.
class RelayStore::Transaction {
public:
    // With a failure already pending nothing is begun, so `commit()` gives false and the
    // destructor does nothing. SQLite does not nest transactions: a method holding one must not
    // call another that begins its own, as that would fail and raise the flag.
    explicit Transaction(RelayStore& store) : _store(store) {
        if (_store._failed)
            return;
        _open = _store._db().transaction();
        _store._failed = !_open;
    }
    // Also covers a failed statement: `commit()` then returns false with `_open` still true and
    // leaves the rollback to this.
    ~Transaction() {
        if (_open)
            _store._db().rollback();
    }
    bool commit() {
        if (!_open || _store._failed)
            return false;
        _open = false;
        if (_store._db().commit())
            return true;
        _store._failed = true;
        // A commit that fails, for instance on a busy file, can leave the transaction open, and
        // the next one could then not begin.
        _store._db().rollback();
        return false;
    }

private:
    RelayStore& _store;
    bool _open = false;
};

RelayStore::RelayStore(QString connectionName, QByteArray storeKey)
    : _connectionName(std::move(connectionName)), _storeKey(std::move(storeKey)) {}

RelayStore::~RelayStore() {
    // The prepared queries use the connection, so they must be gone before `removeDatabase`; the
    // handle from `_db()` is a temporary and has ended by then too.
    _statements.clear();
    _db().close();
    QSqlDatabase::removeDatabase(_connectionName);
}

// Looked up by name on each call, since a handle kept as a member would still be in use when the
// destructor removes the connection. The `false` keeps the lookup from opening a closed
// connection.
QSqlDatabase RelayStore::_db() const {
    return QSqlDatabase::database(_connectionName, false);
}

bool RelayStore::takeFailure() {
    return std::exchange(_failed, false);
}

// The cache goes by the pointer, not the characters, so `sql` must be a literal or another string
// that outlives the store unchanged. The returned query is shared: running the same statement
// again resets it, so read its rows and finish it first.
QSqlQuery& RelayStore::_run(const char* sql, std::initializer_list<QVariant> values) {
    if (_failed)
        return _skipped;
    auto& statement = _statements[sql];
    if (!statement) {
        statement = std::make_unique<QSqlQuery>(_db());
        // A text that cannot be prepared shows up as a failed `exec()` below.
        statement->prepare(QString::fromLatin1(sql));
    }
    int index = 0;
    for (const auto& value : values)
        statement->bindValue(index++, value);
    if (!statement->exec()) {
        _failed = true;
        return _skipped;
    }
    return *statement;
}

// A stored 0, a missing row and a failure all give 0; only `failed()` tells the last apart.
// `finish()` resets the statement so that no read stays open on the connection.
qint64 RelayStore::_number(const char* sql, std::initializer_list<QVariant> values) {
    auto& query = _run(sql, values);
    const qint64 result = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return result;
}

int RelayStore::_count(const char* sql, std::initializer_list<QVariant> values) {
    return int(_number(sql, values));
}

// False when the group has no facility row. Call it inside the transaction of the change it
// counts, so that both are kept or neither is.
bool RelayStore::_bump(const QString& group) {
    return changedRows(_run("UPDATE facilities SET version = version + 1 WHERE grp = ?", {group}));
}

void RelayStore::_forgetCached(const QString& group) {
    _bytes.remove(group);
}

// An empty result with `failed()` false means an unknown group; with it true, the key could not be
// read or opened. Unknown groups are not cached, so one added later is found.
std::optional<QByteArray> RelayStore::facilityKey(const QString& group) {
    if (const auto it = _keys.constFind(group); it != _keys.constEnd())
        return *it;
    auto& query = _run("SELECT key FROM facilities WHERE grp = ?", {group});
    std::optional<QByteArray> key;
    if (query.next()) {
        key = openRelayKey(_storeKey, group, query.value(0).toByteArray());
        if (key)
            _keys.insert(group, *key);
        else
            _failed = true; // a damaged row: the facility is not unknown, it is unreadable
    }
    query.finish();
    return key;
}

int RelayStore::facilityCount() {
    return _count("SELECT COUNT(*) FROM facilities", {});
}

// The version starts at 1, so a `version()` of 0 means no such facility or a failed read. A group
// that already has a row breaks the primary key, which counts as a failed statement, not as "no
// change".
bool RelayStore::addFacility(const QString& group, const QByteArray& key, qint64 nowMs) {
    const auto sealed = sealRelayKey(_storeKey, group, key);
    if (!sealed) {
        _failed = true;
        return false;
    }
    return changedRows(_run("INSERT INTO facilities (grp, key, version, used) VALUES (?, ?, 1, ?)",
                            {group, *sealed, nowMs}));
}

// Both times must lie before `ms`. With `ms` 1000, a facility with `used` 400 goes if its latest
// device was seen at 999, but stays if one was seen at 1000.
int RelayStore::forgetFacilitiesUnusedSince(qint64 ms) {
    std::vector<QString> groups;
    auto& unused = _run("SELECT grp FROM facilities f WHERE used < ? AND NOT EXISTS"
                        " (SELECT 1 FROM devices d WHERE d.grp = f.grp AND d.seen >= ?)",
                        {ms, ms});
    while (unused.next())
        groups.push_back(unused.value(0).toString());
    unused.finish();
    if (groups.empty())
        return 0;
    Transaction transaction(*this);
    for (const auto& group : groups) {
        for (const char* sql :
             {"DELETE FROM acks WHERE grp = ?", "DELETE FROM alarms WHERE grp = ?",
              "DELETE FROM cleared WHERE grp = ?", "DELETE FROM devices WHERE grp = ?",
              "DELETE FROM facilities WHERE grp = ?"})
            _run(sql, {group});
    }
    if (!transaction.commit())
        return 0;
    // Without this, `facilityKey` would go on giving the key of a facility whose row is gone.
    for (const auto& group : groups) {
        _keys.remove(group);
        _forgetCached(group);
    }
    return int(groups.size());
}

int RelayStore::deviceCount(const QString& group) {
    return _count("SELECT COUNT(*) FROM devices WHERE grp = ?", {group});
}

bool RelayStore::hasDevice(const QString& group, const QString& dev) {
    return _count("SELECT COUNT(*) FROM devices WHERE grp = ? AND dev = ?", {group, dev}) > 0;
}

// The row is rewritten even when nothing but `seenMs` differs, but then the version stays and the
// result is false.
bool RelayStore::saveDevice(const QString& group, const DeviceRecord& device) {
    Transaction transaction(*this);
    // A device that is listed as it was only gets its last contact refreshed.
    const bool same = _count("SELECT COUNT(*) FROM devices WHERE grp = ? AND dev = ? AND name = ?"
                             " AND loc = ? AND plat = ? AND push = ?",
                             {group, device.dev, device.name, device.location, device.platform,
                              int(device.push)}) > 0;
    _run("INSERT OR REPLACE INTO devices (grp, dev, name, loc, plat, push, seen)"
         " VALUES (?, ?, ?, ?, ?, ?, ?)",
         {group, device.dev, device.name, device.location, device.platform, int(device.push),
          device.seenMs});
    const bool changed = !same && _bump(group);
    return transaction.commit() && changed;
}

bool RelayStore::removeDevice(const QString& group, const QString& dev, qint64 nowMs) {
    Transaction transaction(*this);
    const bool changed =
        changedRows(_run("DELETE FROM devices WHERE grp = ? AND dev = ?", {group, dev})) &&
        _bump(group);
    // Each removal restarts the facility's unused time, so losing its last device does not make it
    // due for forgetting at once.
    if (changed)
        _run("UPDATE facilities SET used = ? WHERE grp = ?", {nowMs, group});
    return transaction.commit() && changed;
}

// Leaves early on a pending failure, because the reset at the end would otherwise wipe out one
// that belongs to the request.
void RelayStore::touchDevice(const QString& group, const QString& dev, qint64 seenMs) {
    if (_failed)
        return;
    _run("UPDATE devices SET seen = ? WHERE grp = ? AND dev = ?", {seenMs, group, dev});
    _failed = false;
}

qint64 RelayStore::storedBytes(const QString& group) {
    if (const auto it = _bytes.constFind(group); it != _bytes.constEnd())
        return *it;
    // Take an alarm of 400 bytes with two acknowledgements of 100: the sum is 600. Clearing it
    // with a packet of 300 leaves 300, while a clear of an alarm never active here adds 0.
    const qint64 bytes = _number(
        "SELECT (SELECT IFNULL(SUM(length(pkt)), 0) FROM alarms WHERE grp = ?)"
        " + (SELECT IFNULL(SUM(length(pkt)), 0) FROM acks WHERE grp = ?)"
        " + (SELECT IFNULL(SUM(length(pkt)), 0) FROM cleared WHERE grp = ? AND seen_active = 1)",
        {group, group, group});
    // A failed read gives 0, which must not be cached as the real total.
    if (!_failed)
        _bytes.insert(group, bytes);
    return bytes;
}

int RelayStore::alarmCount(const QString& group) {
    return _count("SELECT COUNT(*) FROM alarms WHERE grp = ?", {group});
}

int RelayStore::unseenClearCount(const QString& group) {
    return _count("SELECT COUNT(*) FROM cleared WHERE grp = ? AND seen_active = 0", {group});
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
    // The insert below is a plain one, so a second raise that got that far would break the primary
    // key and raise the failure flag.
    if (isActive(group, alarm) || isCleared(group, alarm))
        return false;
    Transaction transaction(*this);
    const bool changed =
        changedRows(_run("INSERT INTO alarms (grp, alarm, pkt, since) VALUES (?, ?, ?, ?)",
                         {group, alarm, pkt, atMs})) &&
        _bump(group);
    if (!transaction.commit() || !changed)
        return false;
    // Only a total already cached is adjusted; otherwise the next `storedBytes` sums the tables,
    // this row included.
    if (const auto it = _bytes.find(group); it != _bytes.end())
        *it += bytesOf(pkt);
    return true;
}

bool RelayStore::ackAlarm(const QString& group, const QString& alarm, const QString& dev,
                          const QString& pkt) {
    if (!isActive(group, alarm))
        return false;
    Transaction transaction(*this);
    const bool changed =
        changedRows(_run("INSERT OR IGNORE INTO acks (grp, alarm, dev, pkt) VALUES (?, ?, ?, ?)",
                         {group, alarm, dev, pkt})) &&
        _bump(group);
    if (!transaction.commit() || !changed)
        return false;
    if (const auto it = _bytes.find(group); it != _bytes.end())
        *it += bytesOf(pkt);
    return true;
}

// The alarm need not be active: a clear that comes first is kept with `seen_active` 0 and makes
// `raiseAlarm` refuse the alarm later. Repeating a clear changes nothing, and the first packet and
// time stay.
bool RelayStore::clearAlarm(const QString& group, const QString& alarm, const QString& pkt,
                            qint64 atMs) {
    Transaction transaction(*this);
    const bool wasActive =
        changedRows(_run("DELETE FROM alarms WHERE grp = ? AND alarm = ?", {group, alarm}));
    _run("DELETE FROM acks WHERE grp = ? AND alarm = ?", {group, alarm});
    const bool newClear = changedRows(_run(
        "INSERT OR IGNORE INTO cleared (grp, alarm, pkt, at, seen_active) VALUES (?, ?, ?, ?, ?)",
        {group, alarm, pkt, atMs, int(wasActive)}));
    const bool changed = (wasActive || newClear) && _bump(group);
    if (!transaction.commit())
        return false;
    // Alarm, acknowledgements and clear all shift the total at once, so it is dropped and summed
    // afresh when next asked for.
    if (changed)
        _forgetCached(group);
    return changed;
}

bool RelayStore::forgetClearsBefore(const QString& group, qint64 ms) {
    // Every request asks; reading first keeps the common case free of a write.
    if (_failed ||
        _count("SELECT COUNT(*) FROM cleared WHERE grp = ? AND at < ?", {group, ms}) == 0)
        return false;
    bool changed = false;
    {
        Transaction transaction(*this);
        changed = changedRows(_run("DELETE FROM cleared WHERE grp = ? AND at < ?", {group, ms})) &&
                  _bump(group);
        changed = transaction.commit() && changed;
    }
    // The flag was down when the transaction began, so only a failure of this clean-up is dropped
    // here, after the block has rolled it back.
    _failed = false;
    if (changed)
        _forgetCached(group);
    return changed;
}

qint64 RelayStore::version(const QString& group) {
    return _number("SELECT version FROM facilities WHERE grp = ?", {group});
}

// After a failure the remaining lists come back empty, so check `failed()` before using the
// result.
FacilityState RelayStore::state(const QString& group) {
    FacilityState state;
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
    // Ordered by device, so each alarm's acknowledgements end up in device order while the alarms
    // keep their order by time.
    auto& acks = _run("SELECT alarm, dev, pkt FROM acks WHERE grp = ? ORDER BY dev", {group});
    while (acks.next()) {
        const auto alarm = acks.value(0).toString();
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

// Old entries are deleted before the new ones go in, and one that is already stored is ignored, so
// passing a request twice does no harm.
void RelayStore::rememberAccepted(const std::vector<AcceptedRequest>& accepted,
                                  qint64 forgetBeforeMs) {
    if (_failed)
        return;
    {
        Transaction transaction(*this);
        _run("DELETE FROM accepted WHERE ts < ?", {forgetBeforeMs});
        for (const auto& request : accepted) {
            // SQLite integers are signed, so a prefix with its top bit set is stored as a negative
            // number: 0xFFFFFFFFFFFFFFFF becomes -1, and `acceptedSince` casts it back to the same
            // value.
            _run("INSERT OR IGNORE INTO accepted (ts, grp, mac) VALUES (?, ?, ?)",
                 {request.ts, request.group, qint64(request.macPrefix)});
        }
        transaction.commit();
    }
    _failed = false;
}

// The rows come in no set order, and a failed read looks like an empty list unless `failed()` is
// checked.
std::vector<AcceptedRequest> RelayStore::acceptedSince(qint64 ms) {
    std::vector<AcceptedRequest> accepted;
    auto& query = _run("SELECT grp, ts, mac FROM accepted WHERE ts >= ?", {ms});
    while (query.next()) {
        accepted.push_back({query.value(0).toString(), query.value(1).toLongLong(),
                            quint64(query.value(2).toLongLong())});
    }
    query.finish();
    return accepted;
}

} // namespace velmora::relay
