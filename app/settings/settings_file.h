#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

inline constexpr int kDefaultPort = 47474;
inline constexpr double kMinVolume = 0.3;
inline constexpr double kMaxVolume = 1.0;
// A real settings file is a few hundred bytes; anything this large is not ours.
inline constexpr qint64 kMaxSettingsFileBytes = 1 << 20;

double clampVolume(double volume);

// The stored fields of settings.json, in file order.
struct SettingsFields {
    std::optional<QString> deviceId; // nothing when the file had none
    QString name;
    QString location;
    QString code; // as stored; applied through FacilityKey::fromCode by the store
    int port = kDefaultPort;
    bool drill = false;
    QString soundId = QStringLiteral("triple"); // as stored; checked against the sound table
    double volume = 0.6;
    QString language;
    QStringList extraTargets;
    bool enabled = true;
    bool scheduleOn = false;
    qint64 onAt = 420;
    qint64 offAt = 900;
    QList<qint64> days{1, 2, 3, 4, 5};
    qint64 lastEdgeMs = 0;
    bool sleepMode = false;
};

// Reads the file's bytes; anything malformed gives defaults for the fields it spoils and never
// throws. `systemLocale` picks the language when the file names none.
SettingsFields parseSettingsFile(const QByteArray& bytes, const QString& systemLocale);
// All seventeen keys, in order; `deviceId` must be set.
QByteArray serializeSettingsFile(const SettingsFields& fields);

} // namespace velmora
