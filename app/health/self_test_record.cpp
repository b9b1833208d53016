/*
 * Turns a self-test record into a JSON object and back, and keeps it in one file of the given
 * folder. Saving goes through an atomic write, each record taking the place of the last. Loading
 * hands a bounded read to the strict parser, so a file that is missing or cut short gives no
 * record.
 */
#include "health/self_test_record.h"

#include "core/atomic_file.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

namespace velmora {

namespace {

const QString kFileName = QStringLiteral("selftest.json");

} // namespace

QByteArray selfTestJson(const SelfTestRecord& record) {
    // Qt::ISODate leaves out milliseconds: a record taken at 10:42:00.500 reads back as 10:42:00
    // and no longer compares equal to the one saved.
    const nlohmann::ordered_json json{{"at", record.at.toUTC().toString(Qt::ISODate).toStdString()},
                                      {"sound", record.sound},
                                      {"screen", record.screen},
                                      {"restored", record.restored}};
    return QByteArray::fromStdString(json.dump());
}

std::optional<SelfTestRecord> readSelfTest(const QByteArray& bytes) {
    // With exceptions turned off, malformed text gives a discarded value, which the object check
    // below refuses along with arrays and bare numbers.
    const auto json = nlohmann::ordered_json::parse(bytes.toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto at = json.find("at");
    if (at == json.end() || !at->is_string())
        return std::nullopt;
    SelfTestRecord record;
    record.at = QDateTime::fromString(QString::fromStdString(at->get<std::string>()), Qt::ISODate);
    if (!record.at.isValid())
        return std::nullopt;
    // Each key is paired with the field it fills. A missing key or a non-boolean such as 1 refuses
    // the whole record; unknown keys are ignored.
    for (auto [key, field] :
         {std::pair{"sound", &record.sound}, std::pair{"screen", &record.screen},
          std::pair{"restored", &record.restored}}) {
        const auto value = json.find(key);
        if (value == json.end() || !value->is_boolean())
            return std::nullopt;
        *field = value->get<bool>();
    }
    return record;
}

std::optional<SelfTestRecord> loadSelfTest(const QString& folder) {
    QFile file(QDir(folder).filePath(kFileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A record is a few dozen bytes; anything much larger is not one.
    return readSelfTest(file.read(4096));
}

std::optional<QString> saveSelfTest(const QString& folder, const SelfTestRecord& record) {
    return writeFileAtomically(QDir(folder).filePath(kFileName), selfTestJson(record));
}

} // namespace velmora
