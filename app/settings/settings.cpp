#include "settings/settings.h"

#include "core/atomic_file.h"
#include "security/facility_code.h"
#include "security/sha256.h"
#include "sounds/alarm_sound.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace velmora {

namespace {

QString newDeviceId() {
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    return hexOf(QByteArrayView(reinterpret_cast<const char*>(words), sizeof words));
}

QString settingsPathIn(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("settings.json"));
}

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsFileBytes)
        return {};
    return file.read(kMaxSettingsFileBytes + 1);
}

} // namespace

Settings::Settings(QString folder, SettingsFields fields)
    : _folder(std::move(folder)), _fields(std::move(fields)) {}

QCoro::Task<std::unique_ptr<Settings>> Settings::load(QString folder, QString systemLocale) {
    // Without its folder the device still runs this session; saving then reports the failure.
    (void)ensurePrivateFolder(folder);
    SettingsFields fields = parseSettingsFile(readSmallFile(settingsPathIn(folder)), systemLocale);

    const bool hadDeviceId = fields.deviceId.has_value();
    if (!hadDeviceId)
        fields.deviceId = newDeviceId();
    const QString storedCode = fields.code;
    fields.code.clear();
    fields.soundId = soundById(fields.soundId).id;

    std::unique_ptr<Settings> settings(new Settings(std::move(folder), std::move(fields)));
    settings->_setCode(storedCode);
    if (!hadDeviceId)
        (void)co_await settings->save();
    co_return settings;
}

void Settings::_setCode(const QString& text) {
    auto key = FacilityKey::fromCode(text);
    if (!key)
        return;
    _fields.code = *normalizeFacilityCode(text);
    _facilityKey = std::move(key);
}

QCoro::Task<std::optional<QString>> Settings::update(SettingsChange change) {
    if (change.name)
        _fields.name = change.name->trimmed();
    if (change.location)
        _fields.location = change.location->trimmed();
    if (change.code)
        _setCode(*change.code);
    if (change.port)
        _fields.port = *change.port;
    if (change.drill)
        _fields.drill = *change.drill;
    if (change.soundId)
        _fields.soundId = soundById(*change.soundId).id;
    if (change.volume)
        _fields.volume = clampVolume(*change.volume);
    if (change.language)
        _fields.language = *change.language;
    if (change.extraTargets)
        _fields.extraTargets = *change.extraTargets;

    auto failure = co_await save();
    if (!failure)
        Q_EMIT changed();
    co_return failure;
}

QCoro::Task<std::optional<QString>> Settings::save() {
    co_return writeFileAtomically(filePath(), serializeSettingsFile(_fields));
}

bool Settings::isConfigured() const {
    return !_fields.name.isEmpty() && !_fields.location.isEmpty() && _facilityKey.has_value();
}

QString Settings::filePath() const {
    return settingsPathIn(_folder);
}

} // namespace velmora
