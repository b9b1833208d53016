#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// The last "Test this computer": when, and whether the sound played, the screen was taken
// over and the speaker came back as it was.
struct SelfTestRecord {
    QDateTime at;
    bool sound = false;
    bool screen = false;
    bool restored = false;
    bool operator==(const SelfTestRecord&) const = default;
};

// {"at":"2027-01-05T10:42:00Z","sound":true,"screen":true,"restored":true}
QByteArray selfTestJson(const SelfTestRecord& record);
// Nothing for anything but that shape.
std::optional<SelfTestRecord> readSelfTest(const QByteArray& json);

// The record's file in the data folder, read and written whole; a missing or damaged file is no
// record, a failed write a message text.
std::optional<SelfTestRecord> loadSelfTest(const QString& folder);
std::optional<QString> saveSelfTest(const QString& folder, const SelfTestRecord& record);

} // namespace velmora
