#pragma once

#include "catalogue/sound_catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velmora {

inline constexpr int kDefaultPort = 47474;
inline constexpr double kMinVolume = 0.3;
inline constexpr double kMaxVolume = 1.0;

// What an update may store, far beyond any real facility: a name or a place fits one line of a
// screen, a language tag fits the 35 characters BCP 47 asks for, an extra target is a host name
// or an IPv4 literal, and 256 targets cover every host of a /24 network. Lengths count UTF-16
// units; a name and a place are measured after trimming.
inline constexpr qsizetype kMaxNameLength = 200;
inline constexpr qsizetype kMaxLanguageLength = 35;
inline constexpr qsizetype kMaxTargetLength = 253;
inline constexpr qsizetype kMaxTargets = 256;
// Even with every character escaped as six bytes, a file at those bounds stays under 400 KiB;
// the read limit sits ten times above that and only turns away files the store never writes.
inline constexpr qint64 kMaxSettingsFileBytes = 4 << 20;

double clampVolume(double volume);

// The stored fields of settings.json, in file order.
struct SettingsFields {
    std::optional<QString> deviceId; // nothing when the file had none
    QString name;
    QString location;
    QString code; // as stored; applied through FacilityKey::fromCode by the store
    int port = kDefaultPort;
    bool drill = false;
    QString soundId = defaultSoundId(); // as stored; checked against the sound catalogue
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

    bool operator==(const SettingsFields&) const = default;
};

// The fields an update may replace; a field left empty keeps its value. The initializers let a
// caller name only what it changes: `{.name = text}`.
struct SettingsChange {
    std::optional<QString> name = {};
    std::optional<QString> location = {};
    std::optional<QString> code = {};
    std::optional<int> port = {};
    std::optional<bool> drill = {};
    std::optional<QString> soundId = {};
    std::optional<double> volume = {};
    std::optional<QString> language = {};
    std::optional<QStringList> extraTargets = {};
};

// Reads the file's bytes; anything malformed gives defaults for the fields it spoils and never
// throws. `systemLocale` picks the language when the file names none.
SettingsFields parseSettingsFile(const QByteArray& bytes, const QString& systemLocale);
// All seventeen keys, in order; `deviceId` must be set.
QByteArray serializeSettingsFile(const SettingsFields& fields);

// The fields with the change's plain parts applied: names trimmed, volume clamped, every text
// kept as the file will give it back. A change that breaks a bound gives the text that says
// which, and nothing of it applies. `code` and `soundId` are left to the store, which owns the
// facility key and the sound table.
std::variant<SettingsFields, QString> applySettingsChange(SettingsFields fields,
                                                          const SettingsChange& change);

} // namespace velmora
