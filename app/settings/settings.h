#pragma once

#include "security/facility_key.h"
#include "settings/settings_file.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

// The device's persisted settings and the facility key derived from its code. One instance,
// shared by every service and screen; `changed` follows every successful update.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(int port READ port NOTIFY changed)
    Q_PROPERTY(bool drill READ drill NOTIFY changed)
    Q_PROPERTY(QString soundId READ soundId NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QStringList extraTargets READ extraTargets NOTIFY changed)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY changed)
    Q_PROPERTY(QStringList locked READ locked NOTIFY changed)

public:
    // Loads settings.json from the folder (created if missing). A file without a device id is
    // written back at once with a new one. Never fails: bad input gives defaults.
    static QCoro::Task<std::unique_ptr<Settings>> load(QString folder, QString systemLocale);

    // Applies the change, saves, then notifies once. Returns why the change was refused or the
    // save failed, if so; the settings then stay as they were and listeners are not notified.
    QCoro::Task<std::optional<QString>> update(SettingsChange change);
    QCoro::Task<std::optional<QString>> save();

    QString deviceId() const { return _fields.deviceId.value_or(QString()); }
    QString name() const { return _fields.name; }
    QString location() const { return _fields.location; }
    QString code() const { return _fields.code; }
    int port() const { return _fields.port; }
    bool drill() const { return _fields.drill; }
    QString soundId() const { return _fields.soundId; }
    double volume() const { return _fields.volume; }
    QString language() const { return _fields.language; }
    QStringList extraTargets() const { return _fields.extraTargets; }
    const SettingsFields& fields() const { return _fields; }

    // Keys of settings.json that this computer's administrator manages (provision.json): an
    // update that would change one of them is refused. Set at start-up, after provisioning.
    void setLocked(QStringList keys);
    const QStringList& locked() const { return _locked; }

    const std::optional<FacilityKey>& facilityKey() const { return _facilityKey; }
    bool isConfigured() const;
    QString filePath() const;

Q_SIGNALS:
    void changed();

private:
    Settings(QString folder, SettingsFields fields);
    // Refuses a file that load would turn away, so whatever is written loads back.
    std::optional<QString> _write(const SettingsFields& fields) const;
    // The first locked key whose value these fields would change.
    std::optional<QString> _lockedChangeIn(const SettingsFields& fields) const;

    QString _folder;
    SettingsFields _fields;
    std::optional<FacilityKey> _facilityKey;
    QStringList _locked;
};

} // namespace velmora
