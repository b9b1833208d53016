#include "settings/settings.h"
#include "settings/settings_log.h"

#include "catalogue/sound_catalogue.h"
#include "core/atomic_file.h"
#include "security/facility_code.h"
#include "security/sha256.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

Q_LOGGING_CATEGORY(lcSettings, "velmora.settings")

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

// The file's bytes, empty when it is missing or unreadable; nothing when it is above the read
// limit.
std::optional<QByteArray> readSettingsBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    if (file.size() > kMaxSettingsFileBytes)
        return std::nullopt;
    QByteArray bytes = file.read(kMaxSettingsFileBytes + 1);
    if (bytes.size() > kMaxSettingsFileBytes)
        return std::nullopt;
    return bytes;
}

// A file that large is none the store wrote, yet it may be all the user had: it stays beside
// the defaults that replace it.
void setRejectedFileAside(const QString& path) {
    const QString rejected = path + QStringLiteral(".rejected");
    QFile::remove(rejected);
    QFile file(path);
    const QString limit = QString::number(kMaxSettingsFileBytes);
    const QString line =
        file.rename(rejected)
            ? QStringLiteral("%1 is larger than %2 bytes: kept as %3, starting from defaults")
                  .arg(path, limit, rejected)
            : QStringLiteral("%1 is larger than %2 bytes and could not be kept as %3 (%4): "
                             "starting from defaults")
                  .arg(path, limit, rejected, file.errorString());
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// The code and its key together, or neither when the text is not a whole code.
void takeCode(const QString& text, SettingsFields& fields, std::optional<FacilityKey>& key) {
    auto derived = FacilityKey::fromCode(text);
    if (!derived)
        return;
    fields.code = *normalizeFacilityCode(text);
    key = std::move(derived);
}

} // namespace

Settings::Settings(QString folder, SettingsFields fields)
    : _folder(std::move(folder)), _fields(std::move(fields)) {}

QCoro::Task<std::unique_ptr<Settings>> Settings::load(QString folder, QString systemLocale) {
    // Without its folder the device still runs this session; saving then reports the failure.
    (void)ensurePrivateFolder(folder);
    const QString path = settingsPathIn(folder);
    const auto bytes = readSettingsBytes(path);
    if (!bytes)
        setRejectedFileAside(path);
    SettingsFields fields = parseSettingsFile(bytes.value_or(QByteArray()), systemLocale);

    const bool hadDeviceId = fields.deviceId.has_value();
    if (!hadDeviceId)
        fields.deviceId = newDeviceId();
    const QString storedCode = fields.code;
    fields.code.clear();
    fields.soundId = catalogueEntry(fields.soundId).id;
    std::optional<FacilityKey> key;
    takeCode(storedCode, fields, key);

    std::unique_ptr<Settings> settings(new Settings(std::move(folder), std::move(fields)));
    settings->_facilityKey = std::move(key);
    if (!hadDeviceId)
        (void)co_await settings->save();
    co_return settings;
}

QCoro::Task<std::optional<QString>> Settings::update(SettingsChange change) {
    auto applied = applySettingsChange(_fields, change);
    if (auto* refusal = std::get_if<QString>(&applied))
        co_return *refusal;
    SettingsFields& fields = std::get<SettingsFields>(applied);
    std::optional<FacilityKey> key = _facilityKey;
    if (change.code)
        takeCode(*change.code, fields, key);
    if (change.soundId)
        fields.soundId = catalogueEntry(*change.soundId).id;
    if (auto key = _lockedChangeIn(fields))
        co_return QStringLiteral("%1 is managed by this computer's administrator").arg(*key);

    // Memory changes only with the file, so both always hold the same settings.
    if (auto failure = _write(fields))
        co_return failure;
    // Never the code itself: the log may travel further than the code should.
    if (fields.code != _fields.code)
        qCInfo(lcSettings, "joined a facility");
    _fields = std::move(fields);
    _facilityKey = std::move(key);
    Q_EMIT changed();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Settings::save() {
    co_return _write(_fields);
}

std::optional<QString> Settings::_write(const SettingsFields& fields) const {
    const QByteArray bytes = serializeSettingsFile(fields);
    // Only a hand-made file can grow this far (its lists spread out one value a line); written
    // back, it would be turned away at the next start.
    if (bytes.size() > kMaxSettingsFileBytes)
        return QStringLiteral("The settings would take %1 bytes, more than the %2 a settings "
                              "file may hold.")
            .arg(bytes.size())
            .arg(kMaxSettingsFileBytes);
    auto failure = writeFileAtomically(filePath(), bytes);
    if (failure)
        qCWarning(lcSettings, "settings not written: %s", qUtf8Printable(*failure));
    return failure;
}

void Settings::setLocked(QStringList keys) {
    _locked = std::move(keys);
    Q_EMIT changed();
}

std::optional<QString> Settings::_lockedChangeIn(const SettingsFields& fields) const {
    const std::pair<const char*, bool> differs[] = {
        {"name", fields.name != _fields.name},
        {"location", fields.location != _fields.location},
        {"code", fields.code != _fields.code},
        {"port", fields.port != _fields.port},
        {"soundId", fields.soundId != _fields.soundId},
        {"volume", fields.volume != _fields.volume},
        {"language", fields.language != _fields.language},
        {"extraTargets", fields.extraTargets != _fields.extraTargets},
    };
    for (const auto& [key, changed] : differs)
        if (changed && _locked.contains(QLatin1String(key)))
            return QString::fromLatin1(key);
    return std::nullopt;
}

bool Settings::isConfigured() const {
    return !_fields.name.isEmpty() && !_fields.location.isEmpty() && _facilityKey.has_value();
}

QString Settings::filePath() const {
    return settingsPathIn(_folder);
}

} // namespace velmora
