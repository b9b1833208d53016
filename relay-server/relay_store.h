#pragma once

#include <QByteArray>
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

// What a watch answer tells: the version, the devices, the active alarms and the recent clears.
struct FacilityState {
    qint64 version = 0;
    std::vector<DeviceRecord> devices;
    std::vector<ActiveAlarmRecord> active;
    std::vector<std::pair<QString, QString>> cleared; // alarm id -> sealed clear
};

// The relay's whole state in one SQLite file, so a restart keeps every facility. The mutators
// return whether the facility's state changed, which bumps its version in the same transaction.
class RelayStore {
public:
    // Nothing when the file cannot be opened or its tables cannot be made.
    static std::unique_ptr<RelayStore> open(const QString& file);
    ~RelayStore();
    RelayStore(const RelayStore&) = delete;
    RelayStore& operator=(const RelayStore&) = delete;

    std::optional<QByteArray> facilityKey(const QString& group);
    int facilityCount();
    bool addFacility(const QString& group, const QByteArray& key);

    int deviceCount(const QString& group);
    bool hasDevice(const QString& group, const QString& dev);
    bool saveDevice(const QString& group, const DeviceRecord& device);
    bool removeDevice(const QString& group, const QString& dev);
    void touchDevice(const QString& group, const QString& dev, qint64 seenMs);

    int alarmCount(const QString& group); // active alarms
    int clearedCount(const QString& group);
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
    bool forgetClearsBefore(const QString& group, qint64 ms);

    qint64 version(const QString& group);
    FacilityState state(const QString& group);

private:
    explicit RelayStore(QString connectionName);
    QSqlDatabase _db() const;
    // One statement, prepared once, with its values bound in order; inactive when it failed.
    QSqlQuery& _run(const char* sql, std::initializer_list<QVariant> values);
    int _count(const char* sql, std::initializer_list<QVariant> values);
    bool _bump(const QString& group);

    QString _connectionName;
    std::unordered_map<const char*, std::unique_ptr<QSqlQuery>> _statements; // by their text
    QHash<QString, QByteArray> _keys; // facilities are never forgotten, so their keys stay
};

} // namespace velmora::relay
