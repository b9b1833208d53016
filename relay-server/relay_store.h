#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::relay {

struct DeviceRecord {
    QString dev;
    QString name;
    QString location;
    QString platform;
    bool push = false;
    qint64 seenMs = 0;
};

struct ActiveAlarmRecord {
    QString alarm;
    QString pkt;
    std::vector<std::pair<QString, QString>> acks; // device id -> sealed acknowledgement
};

// A wrapper the relay accepted, as its replay guard knows it.
struct AcceptedRequest {
    QString group;
    qint64 ts = 0;
    quint64 macPrefix = 0;
};

// What a watch answer tells: the version, the devices, the active alarms and the recent clears.
struct FacilityState {
    qint64 version = 0;
    std::vector<DeviceRecord> devices;
    std::vector<ActiveAlarmRecord> active;
    std::vector<std::pair<QString, QString>> cleared; // alarm id -> sealed clear
};

// The relay's whole state in one SQLite file, so a restart keeps every facility. The mutators
// return whether the facility's state changed, which bumps its version in the same transaction.
// A statement that fails is remembered until `takeFailure()`: every later one is skipped and
// every read gives its empty value, so the request it served must be answered as unserved.
// Relay keys are kept sealed under the store key (see relay_key_seal.h).
class RelayStore {
public:
    static constexpr int kSchemaVersion = 2;

    // Nothing, with `error` telling why, when the file cannot be opened or written, fails its
    // integrity check, was made by a newer relay, or was made with another store key. A file of
    // the first schema (keys in clear) is converted.
    static std::unique_ptr<RelayStore> open(const QString& file, QByteArrayView storeKey,
                                            QString& error);
    ~RelayStore();
    RelayStore(const RelayStore&) = delete;
    RelayStore& operator=(const RelayStore&) = delete;

    // Whether a statement failed since the last call.
    bool takeFailure();
    bool failed() const { return _failed; }

    std::optional<QByteArray> facilityKey(const QString& group);
    int facilityCount();
    bool addFacility(const QString& group, const QByteArray& key, qint64 nowMs);
    // Forgets every facility that had no device heard since `ms`; how many it forgot.
    int forgetFacilitiesUnusedSince(qint64 ms);

    int deviceCount(const QString& group);
    bool hasDevice(const QString& group, const QString& dev);
    bool saveDevice(const QString& group, const DeviceRecord& device);
    bool removeDevice(const QString& group, const QString& dev, qint64 nowMs);
    // Best effort: a last contact that cannot be written fails nothing.
    void touchDevice(const QString& group, const QString& dev, qint64 seenMs);

    // Bytes of the facility's alarms, acknowledgements and clears of alarms it saw.
    qint64 storedBytes(const QString& group);
    int alarmCount(const QString& group);       // active alarms
    int unseenClearCount(const QString& group); // clears of alarms that were never active here
    int ackCount(const QString& group, const QString& alarm);
    bool hasAck(const QString& group, const QString& alarm, const QString& dev);
    bool isActive(const QString& group, const QString& alarm);
    bool isCleared(const QString& group, const QString& alarm);
    // A new alarm; one that is active or already cleared stays as it is.
    bool raiseAlarm(const QString& group, const QString& alarm, const QString& pkt, qint64 atMs);
    // The first acknowledgement of each device counts; unknown alarms take none.
    bool ackAlarm(const QString& group, const QString& alarm, const QString& dev,
                  const QString& pkt);
    bool clearAlarm(const QString& group, const QString& alarm, const QString& pkt, qint64 atMs);
    // Best effort, like `touchDevice`.
    bool forgetClearsBefore(const QString& group, qint64 ms);

    qint64 version(const QString& group);
    FacilityState state(const QString& group);

    // Best effort: the accepted wrappers, so a restart still refuses them, and the ones of times
    // before `forgetBeforeMs` dropped.
    void rememberAccepted(const std::vector<AcceptedRequest>& accepted, qint64 forgetBeforeMs);
    std::vector<AcceptedRequest> acceptedSince(qint64 ms);

private:
    class Transaction;

    RelayStore(QString connectionName, QByteArray storeKey);
    std::optional<QString> _setUp(const QString& file);
    std::optional<QString> _migrate(int fromVersion, const QString& file);
    QSqlDatabase _db() const;
    // One statement, prepared once, with its values bound in order; inactive when it failed or
    // an earlier one did.
    QSqlQuery& _run(const char* sql, std::initializer_list<QVariant> values);
    int _count(const char* sql, std::initializer_list<QVariant> values);
    qint64 _number(const char* sql, std::initializer_list<QVariant> values);
    bool _bump(const QString& group);
    void _forgetCached(const QString& group);

    QString _connectionName;
    QByteArray _storeKey;
    bool _failed = false;
    QSqlQuery _skipped; // what `_run` gives after a failure: never active
    std::unordered_map<const char*, std::unique_ptr<QSqlQuery>> _statements; // by their text
    QHash<QString, QByteArray> _keys; // opened relay keys of the facilities asked for
    QHash<QString, qint64> _bytes;    // `storedBytes` of the facilities asked for
};

} // namespace velmora::relay
