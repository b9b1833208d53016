/*
 * Tests loading, changing and saving settings.json. Some tests call parseSettingsFile() on plain
 * text to pin the rule for each field; the others load a Settings from a temporary folder and
 * compare the object in memory with the file on disk. A change goes through update(), which
 * applies the rules, saves and emits changed(); when the write fails, file and memory must stay as
 * they were and no signal may go out. LogCapture listens to the Qt log to check what is said about
 * a facility change and a failed write.
 */
#include "settings/settings.h"

#include "file_bytes.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace velmora;
using Json = nlohmann::ordered_json;

namespace {

const QString kCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");

class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    void writeFile(const QByteArray& bytes) const { writeFileBytes(path(), bytes); }
    QByteArray readFile() const { return readFileBytes(path()); }
    Json fileJson() const { return Json::parse(readFile().toStdString()); }
    // Reads the folder afresh on each call, so loading twice stands for two program starts. On an
    // empty folder the call also writes the file.
    std::unique_ptr<Settings> load(const QString& locale = QStringLiteral("en_US")) const {
        return runTask(Settings::load(dir.path(), locale));
    }

    QTemporaryDir dir;
};

// Serves as an order check because ordered_json keeps keys as they stand in the file; the default
// nlohmann::json would sort them.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& [k, _] : j.items())
        keys.push_back(k);
    return keys;
}

const std::vector<std::string> kKeyOrder = {
    "deviceId", "name",   "location", "code",         "port",     "drill",
    "soundId",  "volume", "language", "extraTargets", "enabled",  "scheduleOn",
    "onAt",     "offAt",  "days",     "lastEdgeMs",   "sleepMode"};

} // namespace

TEST_F(SettingsTest, FirstStartWritesEveryKeyWithAFreshDeviceId) {
    auto s = load();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(s->deviceId()).hasMatch());
    const Json j = fileJson();
    EXPECT_EQ(keysOf(j), kKeyOrder);
    EXPECT_EQ(j["deviceId"], s->deviceId().toStdString());
    EXPECT_EQ(j["port"], 47474);
    // Equality alone is not enough: nlohmann compares numbers across types, so a stored 47474.0
    // would equal 47474 too. The type checks pin port as an integer and volume as a float.
    EXPECT_TRUE(j["port"].is_number_integer());
    EXPECT_EQ(j["soundId"], "triple");
    EXPECT_TRUE(j["volume"].is_number_float());
    EXPECT_EQ(j["days"], Json::parse("[1,2,3,4,5]"));
    EXPECT_EQ(j["onAt"], 420);
    EXPECT_EQ(j["offAt"], 900);
    EXPECT_EQ(j["enabled"], true);
    EXPECT_EQ(j["language"], "en");
    EXPECT_FALSE(s->isConfigured());
    EXPECT_FALSE(s->facilityKey().has_value());
    // The file holds the facility code: owner only.
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST_F(SettingsTest, SecondStartKeepsTheFileByteForByte) {
    const QString id = load()->deviceId();
    const QByteArray first = readFile();
    // The file is complete and has a valid id, so a further load must not reorder, reformat or
    // replace anything in it.
    auto again = load();
    EXPECT_EQ(again->deviceId(), id);
    EXPECT_EQ(readFile(), first);
    EXPECT_NE(load()->deviceId(), QString()); // and it stays stable
    EXPECT_EQ(readFile(), first);
}

TEST_F(SettingsTest, DataFolderIsCreatedForItsOwnerOnly) {
    const QString folder = dir.filePath(QStringLiteral("nested/Sondrel"));
    auto s = runTask(Settings::load(folder, QStringLiteral("en")));
    QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // In QFileDevice::Permissions 0x0070 holds the group bits and 0x0007 those of others. The mask
    // drops the owner and user bits above them, so an empty result means that neither group nor
    // others have access.
    EXPECT_EQ(info.permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/settings.json")));
}

TEST_F(SettingsTest, MalformedFilesLoadWithDefaultsAndAFreshId) {
    // Most entries cannot be used as a whole, while the object with a wrong type for each value
    // makes each field fall back on its own. In the last entry the blanks alone fill
    // kMaxSettingsFileBytes, so the object behind them takes the file past the limit.
    const QByteArray cases[] = {
        "",
        "not json {",
        "[1,2,3]",
        "\"just a string\"",
        "{\"deviceId\": 12, \"name\": [], \"port\": \"x\", \"volume\": \"loud\", \"drill\": 1,"
        " \"days\": {}, \"extraTargets\": \"a\", \"soundId\": null}",
        QByteArray("{\"deviceId\":\"abc\",\"name\":\"\xff\xfe\"}"), // invalid UTF-8
        QByteArray(kMaxSettingsFileBytes, ' ') + "{\"deviceId\":\"0011223344556677\"}", // huge
    };
    for (const auto& bytes : cases) {
        writeFile(bytes);
        auto s = load();
        const auto& f = s->fields();
        EXPECT_EQ(s->deviceId().size(), 16) << bytes.left(40).toStdString();
        // This id occurs only in the oversized entry. Leading blanks are valid JSON, so finding
        // the id would mean that the file had been parsed in spite of its size.
        EXPECT_NE(s->deviceId(), QStringLiteral("0011223344556677"));
        EXPECT_EQ(f.name, QString());
        EXPECT_EQ(f.port, 47474);
        EXPECT_EQ(f.volume, 0.6);
        EXPECT_FALSE(f.drill);
        EXPECT_EQ(f.soundId, QStringLiteral("triple"));
        EXPECT_EQ(f.days, (QList<qint64>{1, 2, 3, 4, 5}));
        EXPECT_TRUE(f.extraTargets.isEmpty());
        // The fresh id is kept from now on.
        EXPECT_EQ(fileJson()["deviceId"], s->deviceId().toStdString());
    }
}

TEST(SettingsFile, FieldRulesOnLoad) {
    struct Case {
        const char* json;
        std::function<void(const SettingsFields&)> check;
    };
    // Fields differ in how they treat a bad value. Volume is pulled into 0.3 to 1.0 (5 gives 1.0,
    // 0 gives 0.3). A list loses only its wrong entries: [1, "2", 3.5, 7] becomes 1 and 7. A port
    // of 47474.5 or 99999999999 gives the default 47474, yet 0 is kept. A null id stays unset,
    // because parsing makes no new one; that happens in load().
    const Case cases[] = {
        {R"({"volume": 5})", [](const SettingsFields& f) { EXPECT_EQ(f.volume, 1.0); }},
        {R"({"volume": 0})", [](const SettingsFields& f) { EXPECT_EQ(f.volume, 0.3); }},
        {R"({"volume": 1})", [](const SettingsFields& f) { EXPECT_EQ(f.volume, 1.0); }},
        {R"({"volume": 0.45})", [](const SettingsFields& f) { EXPECT_EQ(f.volume, 0.45); }},
        {R"({"days": [1, "2", 3.5, 7]})",
         [](const SettingsFields& f) {
             EXPECT_EQ(f.days, (QList<qint64>{1, 7}));
         }},
        {R"({"days": []})", [](const SettingsFields& f) { EXPECT_TRUE(f.days.isEmpty()); }},
        {R"({"extraTargets": ["10.0.0.9", 5, null, "pc-2.local"]})",
         [](const SettingsFields& f) {
             EXPECT_EQ(f.extraTargets,
                       (QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("pc-2.local")}));
         }},
        {R"({"port": 5000, "onAt": 480, "offAt": 1020, "lastEdgeMs": 1765000000000})",
         [](const SettingsFields& f) {
             EXPECT_EQ(f.port, 5000);
             EXPECT_EQ(f.onAt, 480);
             EXPECT_EQ(f.offAt, 1020);
             // 1765000000000 does not fit in 32 bits, so the value must stay 64 bits wide all the
             // way from the text to the field.
             EXPECT_EQ(f.lastEdgeMs, 1765000000000);
         }},
        {R"({"port": 47474.5})", [](const SettingsFields& f) { EXPECT_EQ(f.port, 47474); }},
        {R"({"port": 99999999999})", [](const SettingsFields& f) { EXPECT_EQ(f.port, 47474); }},
        {R"({"port": 0})", [](const SettingsFields& f) { EXPECT_EQ(f.port, 0); }},
        {R"({"enabled": false, "scheduleOn": true, "sleepMode": true})",
         [](const SettingsFields& f) {
             EXPECT_FALSE(f.enabled);
             EXPECT_TRUE(f.scheduleOn);
             EXPECT_TRUE(f.sleepMode);
         }},
        {R"({"deviceId": null})", [](const SettingsFields& f) { EXPECT_FALSE(f.deviceId); }},
        {R"({"deviceId": "00ff00ff00ff00ff"})",
         [](const SettingsFields& f) {
             EXPECT_EQ(f.deviceId, QStringLiteral("00ff00ff00ff00ff"));
         }},
        {R"({"language": "en"})",
         [](const SettingsFields& f) { EXPECT_EQ(f.language, QStringLiteral("en")); }},
        {R"({"language": "fr"})",
         [](const SettingsFields& f) { EXPECT_EQ(f.language, QStringLiteral("fr")); }},
        {R"({"language": 3})",
         [](const SettingsFields& f) { EXPECT_EQ(f.language, QStringLiteral("es")); }},
        {R"({})", [](const SettingsFields& f) { EXPECT_EQ(f.language, QStringLiteral("es")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The unusual case of ES_mx shows that the language part is matched without regard to
        // case: the rows with language 3 and with no language both end as es. The text fr is kept,
        // since only a missing or non-text language falls back to the locale.
        c.check(parseSettingsFile(QByteArray(c.json), QStringLiteral("ES_mx")));
    }
}

// Both Spanish forms give es, with or without a country; the other locales tried, German included,
// give en.
TEST(SettingsFile, LanguageFollowsTheSystemLocaleWhenMissing) {
    EXPECT_EQ(parseSettingsFile("{}", QStringLiteral("es_MX")).language, QStringLiteral("es"));
    EXPECT_EQ(parseSettingsFile("{}", QStringLiteral("es")).language, QStringLiteral("es"));
    EXPECT_EQ(parseSettingsFile("{}", QStringLiteral("en_US")).language, QStringLiteral("en"));
    EXPECT_EQ(parseSettingsFile("{}", QStringLiteral("de_DE")).language, QStringLiteral("en"));
}

TEST_F(SettingsTest, UnknownSoundLoadsAsTripleAndIsWrittenBack) {
    writeFile(R"({"deviceId":"0123456789abcdef","soundId":"foghorn"})");
    auto s = load();
    EXPECT_EQ(s->soundId(), QStringLiteral("triple"));
    ASSERT_FALSE(runTask(s->save()).has_value());
    EXPECT_EQ(fileJson()["soundId"], "triple");
}

TEST_F(SettingsTest, StoredCodeIsNormalisedAndGivesTheKey) {
    writeFile(
        R"({"deviceId":"0123456789abcdef","name":"Ana","location":"Room 1","code":"7k3m-q9x2-hb4t-d8rw-6pzn"})");
    auto s = load();
    EXPECT_EQ(s->code(), kCode);
    ASSERT_TRUE(s->facilityKey().has_value());
    // The key from the dashed lower-case text and the key from kCode must name one group, or the
    // same code written in two ways would lead to two facilities.
    EXPECT_EQ(s->facilityKey()->groupId(), FacilityKey::fromCode(kCode)->groupId());
    EXPECT_TRUE(s->isConfigured());

    writeFile(
        R"({"deviceId":"0123456789abcdef","name":"Ana","location":"Room 1","code":"too-short"})");
    // Name and location are present in this file too, so the bad code alone leaves the device
    // unconfigured.
    auto bad = load();
    EXPECT_EQ(bad->code(), QString());
    EXPECT_FALSE(bad->facilityKey().has_value());
    EXPECT_FALSE(bad->isConfigured());
}

TEST_F(SettingsTest, UpdateAppliesItsRulesSavesAndNotifiesOnce) {
    // These values differ from the defaults on purpose: a save that wrote defaults for the keys
    // left out of the change would show as onAt 420 instead of 480, or as days 1 to 5 instead of 6
    // and 7.
    writeFile(
        R"({"deviceId":"0123456789abcdef","onAt":480,"days":[6,7],"lastEdgeMs":99,"sleepMode":true,"enabled":false})");
    auto s = load();
    QSignalSpy spy(s.get(), &Settings::changed);

    SettingsChange change;
    change.name = QStringLiteral("  Front desk PC \t");
    change.location = QStringLiteral(" Reception ");
    change.code = QStringLiteral("7k3m q9x2 hb4t d8rw 6pzn");
    change.volume = 1.7;
    change.soundId = QStringLiteral("nope");
    change.port = 5001;
    change.drill = true;
    change.language = QStringLiteral("es");
    change.extraTargets = QStringList{QStringLiteral("10.1.1.1")};
    EXPECT_FALSE(runTask(s->update(change)).has_value());

    // Nine fields were set, but they count as one change and give one signal.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s->name(), QStringLiteral("Front desk PC"));
    EXPECT_EQ(s->location(), QStringLiteral("Reception"));
    EXPECT_EQ(s->code(), kCode);
    EXPECT_EQ(s->volume(), 1.0);
    EXPECT_EQ(s->soundId(), QStringLiteral("triple"));
    EXPECT_TRUE(s->isConfigured());

    const Json j = fileJson();
    EXPECT_EQ(keysOf(j), kKeyOrder);
    EXPECT_EQ(j["name"], "Front desk PC");
    EXPECT_EQ(j["code"], kCode.toStdString());
    EXPECT_EQ(j["port"], 5001);
    EXPECT_EQ(j["drill"], true);
    EXPECT_EQ(j["language"], "es");
    EXPECT_EQ(j["extraTargets"], Json::parse(R"(["10.1.1.1"])"));
    // Keys nobody changes survive every save with the values read at load.
    EXPECT_EQ(j["onAt"], 480);
    EXPECT_EQ(j["offAt"], 900);
    EXPECT_EQ(j["days"], Json::parse("[6,7]"));
    EXPECT_EQ(j["lastEdgeMs"], 99);
    EXPECT_EQ(j["sleepMode"], true);
    EXPECT_EQ(j["enabled"], false);
    // Saving goes through settings.json.tmp, and a finished save must not leave it behind.
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".tmp")));

    SettingsChange volumeOnly;
    // Unset fields of a SettingsChange mean no change, so only the volume moves, lifted from 0.1
    // to the lower bound 0.3.
    volumeOnly.volume = 0.1;
    EXPECT_FALSE(runTask(s->update(volumeOnly)).has_value());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(s->volume(), 0.3);
    EXPECT_EQ(s->name(), QStringLiteral("Front desk PC")); // untouched
}

TEST_F(SettingsTest, EmptyOrInvalidCodeNeverRemovesTheFacility) {
    auto s = load();
    SettingsChange set;
    set.code = kCode;
    ASSERT_FALSE(runTask(s->update(set)).has_value());
    const QByteArray key = s->facilityKey()->key();

    // The texts are an empty one, one of 19 characters, and one of 20 with an underscore. For
    // each, update() reports success but keeps the old code and key, so a code can be replaced
    // this way but not cleared.
    for (const QString& text : {QString(), QStringLiteral("7K3MQ9X2HB4TD8RW6PZ"),
                                QStringLiteral("7K3MQ9X2HB4TD8RW6PZ_")}) {
        SettingsChange c;
        c.code = text;
        ASSERT_FALSE(runTask(s->update(c)).has_value());
        EXPECT_EQ(s->code(), kCode);
        ASSERT_TRUE(s->facilityKey().has_value());
        EXPECT_EQ(s->facilityKey()->key(), key);
    }
    EXPECT_EQ(fileJson()["code"], kCode.toStdString());
}

TEST_F(SettingsTest, FailedSaveReachesTheCallerAndDoesNotNotify) {
    auto s = load();
    QSignalSpy spy(s.get(), &Settings::changed);
    const QByteArray before = readFile();
    // A directory on the path of the temporary file makes the write fail. It is created after
    // load(), so that the first start can still write its file and there are bytes to compare
    // with.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("settings.json.tmp")));

    SettingsChange c;
    c.name = QStringLiteral("Ana");
    const auto failure = runTask(s->update(c));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(s->name(), QString()); // memory stays with the file
}

// Every message logged while it lives, with its category.
class LogCapture {
public:
    // The list is static and outlives each instance, so lines from an earlier capture must go
    // before the handler starts to add new ones.
    LogCapture() {
        _lines.clear();
        _previous = qInstallMessageHandler(&LogCapture::_keep);
    }
    // Puts back the handler found at construction. Captures must therefore end in the reverse
    // order of their start, and two alive at once would share one list.
    ~LogCapture() { qInstallMessageHandler(_previous); }
    const QStringList& lines() const { return _lines; }

private:
    static void _keep(QtMsgType, const QMessageLogContext& context, const QString& text) {
        _lines.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + text);
    }
    // Static because qInstallMessageHandler takes a plain function pointer, which carries no
    // object to store the lines in.
    static inline QStringList _lines;
    QtMessageHandler _previous = nullptr;
};

TEST_F(SettingsTest, AFacilityChangeIsLoggedWithoutItsCodeOrKey) {
    auto s = load();
    // Starts after load(), so that messages from the first start stay out of the exact comparison
    // below.
    LogCapture log;
    SettingsChange c;
    c.code = QStringLiteral("7K3M-Q9X2-HB4T-D8RW-6PZN");
    ASSERT_FALSE(runTask(s->update(c)).has_value());
    const QString key = QString::fromLatin1(s->facilityKey()->key().toHex());

    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("velmora.settings: joined a facility")});
    // Three forms are looked for, ignoring case: the normalised code, the code as typed with
    // dashes, and the key in hex.
    for (const QString& line : log.lines())
        for (const QString& secret : {kCode, c.code.value(), key})
            EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(SettingsTest, AFailedWriteIsWarned) {
    auto s = load();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("settings.json.tmp")));
    LogCapture log;
    SettingsChange c;
    c.name = QStringLiteral("Ana");
    ASSERT_TRUE(runTask(s->update(c)).has_value());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(
        log.lines().front().startsWith(QStringLiteral("velmora.settings: settings not written: ")));
}

TEST_F(SettingsTest, UnusableDataFolderStillLoads) {
    // A plain file stands where the parent folder should be, so the data folder cannot be created.
    // Loading must still give settings with an id in memory, while save() reports the failure.
    const QString blocked = dir.filePath(QStringLiteral("file"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto s = runTask(Settings::load(blocked + QStringLiteral("/Sondrel"), QStringLiteral("en")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->deviceId().size(), 16);
    EXPECT_TRUE(runTask(s->save()).has_value());
}
