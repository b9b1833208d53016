// Whatever update accepts, the next start reads back unchanged; what it cannot keep, it refuses.
#include "settings/settings.h"

#include "file_bytes.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

using namespace velmora;

namespace {

// Same twenty letters and digits as the code in the first accepted case, which is typed there in
// lower case with hyphens between groups of four.
const QString kStoredCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");
// The hand-made files below carry this id, so finding it after a load shows the file was read, and
// finding another shows the defaults took over.
const QString kDeviceId = QStringLiteral("0011223344556677");

// All entries are equal, so a case built from this varies nothing but the number of targets and
// their length.
QStringList targets(qsizetype count, qsizetype length) {
    return QStringList(count, QString(length, QLatin1Char('h')));
}

// 70,000 host names: about 1.6 MB once the store writes them out.
QStringList manyHostNames() {
    QStringList names;
    // The number is padded to five digits, so the names run from pc-00000.school to
    // pc-69999.school, each 15 characters long and each different.
    for (int i = 0; i < 70000; ++i)
        names.append(QStringLiteral("pc-%1.school").arg(i, 5, 10, QLatin1Char('0')));
    return names;
}

// Every test gets its own empty directory. Calling load() again on the same directory plays the
// part of the next start, since the file is the one thing the two Settings objects share.
class SettingsBoundsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }
    QString rejectedPath() const { return path() + QStringLiteral(".rejected"); }
    void writeFile(const QByteArray& bytes) const { writeFileBytes(path(), bytes); }
    QByteArray readFile() const { return readFileBytes(path()); }
    std::unique_ptr<Settings> load() const {
        return runTask(Settings::load(dir.path(), QStringLiteral("en_US")));
    }
    // A configured device, as the set-up screen leaves it.
    std::unique_ptr<Settings> configured() const {
        auto s = load();
        // The members named here are the only ones the change sets; a member left out asks for no
        // change.
        const SettingsChange setUp{.name = QStringLiteral("Ana"),
                                   .location = QStringLiteral("Room 1"),
                                   .code = kStoredCode,
                                   .extraTargets = QStringList{QStringLiteral("10.0.0.2")}};
        // update answers with an optional text: empty when the change was taken, otherwise the
        // reason for refusing it. EXPECT is needed here because ASSERT returns without a value,
        // which does not compile in a function that returns a pointer.
        EXPECT_FALSE(runTask(s->update(setUp)).has_value());
        return s;
    }

    QTemporaryDir dir;
};

struct AcceptedCase {
    const char* label;
    SettingsChange change;
};

// The table holds no expected values: update may trim or adjust what it gets, and the reload must
// match what it kept. Lengths are judged after trimming, so two blanks, 200 letters and a tab come
// in as 203 characters and still pass. NaN is here because JSON has no way to write it.
const AcceptedCase kAccepted[] = {
    {"every field, plain",
     {.name = QStringLiteral(" Front desk "),
      .location = QStringLiteral("Reception"),
      .code = QStringLiteral("7k3m-q9x2-hb4t-d8rw-6pzn"),
      .port = 5001,
      .drill = true,
      .soundId = QStringLiteral("foghorn"),
      .volume = 1.7,
      .language = QStringLiteral("es"),
      .extraTargets = QStringList{QStringLiteral("10.1.1.1"), QStringLiteral("pc-2.local")}}},
    {"name and place at their bound, blanks around",
     {.name =
          QStringLiteral("  ") + QString(kMaxNameLength, QLatin1Char('n')) + QStringLiteral("\t"),
      .location = QString(kMaxNameLength, QChar(0x00e9))}},
    {"characters the file escapes",
     {.name = QString(kMaxNameLength, QChar(1)),
      .location = QStringLiteral("a\"b\\c") + QChar(0) + QStringLiteral("d\n"),
      .language = QString(kMaxLanguageLength, QLatin1Char('"'))}},
    {"a leading byte order mark and a character beyond 16 bits",
     {.name = QChar(0xfeff) + QStringLiteral("Ana ") + QString::fromUtf16(u"\U0001F600"),
      .location = QString(2, QChar(0xfeff))}},
    {"lone surrogates",
     {.name = QStringLiteral("A") + QChar(0xd800) + QStringLiteral("na"),
      .extraTargets = QStringList{QString(1, QChar(0xdc00))}}},
    {"the longest list of the longest targets",
     {.extraTargets = targets(kMaxTargets, kMaxTargetLength)}},
    {"an empty list", {.extraTargets = QStringList()}},
    {"extreme numbers",
     {.port = std::numeric_limits<int>::min(), .volume = std::numeric_limits<double>::quiet_NaN()}},
    {"tiny volume, largest port", {.port = std::numeric_limits<int>::max(), .volume = 5e-324}},
};

// The refusal is compared word for word, so rewording a message in the settings code means
// changing it here too.
struct RefusedCase {
    const char* label;
    SettingsChange change;
    QString refusal;
};

// Most cases sit exactly one past a bound, the partner of an accepted case at that bound. Targets
// are numbered from one in the message, so the bad entry at index 2 is reported as target 3. The
// last case pairs a valid name with a bad target: the change must fail as a whole, with the name
// not applied.
const RefusedCase kRefused[] = {
    {"name one past its bound",
     {.name = QString(kMaxNameLength + 1, QLatin1Char('n'))},
     QStringLiteral("The name is longer than 200 characters.")},
    {"place one past its bound",
     {.location = QString(kMaxNameLength + 1, QLatin1Char('l'))},
     QStringLiteral("The location is longer than 200 characters.")},
    {"language one past its bound",
     {.language = QString(kMaxLanguageLength + 1, QLatin1Char('e'))},
     QStringLiteral("The language is longer than 35 characters.")},
    {"one target too many",
     {.extraTargets = targets(kMaxTargets + 1, 8)},
     QStringLiteral("There are more than 256 extra targets.")},
    {"third target one past its bound",
     {.extraTargets = QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                  QString(kMaxTargetLength + 1, QLatin1Char('h'))}},
     QStringLiteral("Extra target 3 is longer than 253 characters.")},
    {"70,000 host names",
     {.extraTargets = manyHostNames()},
     QStringLiteral("There are more than 256 extra targets.")},
    {"a good name with a bad target",
     {.name = QStringLiteral("Bea"), .extraTargets = targets(1, kMaxTargetLength + 1)},
     QStringLiteral("Extra target 1 is longer than 253 characters.")},
};

} // namespace

TEST(SettingsBounds, AcceptedChangesComeBackFromTheFileUnchanged) {
    for (const auto& c : kAccepted) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.json"));
        auto s = runTask(Settings::load(dir.path(), QStringLiteral("en_US")));
        ASSERT_FALSE(runTask(s->update(c.change)).has_value());
        // Taken before the second load, so that the comparison at the end also notices a rewrite
        // made while loading.
        const QByteArray written = readFileBytes(file);

        auto again = runTask(Settings::load(dir.path(), QStringLiteral("en_US")));
        EXPECT_TRUE(again->fields() == s->fields());
        EXPECT_EQ(again->deviceId(), s->deviceId());
        EXPECT_EQ(again->facilityKey().has_value(), s->facilityKey().has_value());
        // Both keys must be present before either is read. If just one side has a key, the line
        // above has already failed.
        if (again->facilityKey() && s->facilityKey()) {
            EXPECT_EQ(again->facilityKey()->key(), s->facilityKey()->key());
        }
        // Saving what was loaded must give the same bytes again. A value that was altered once
        // more on each round would pass a looser check but drift from start to start.
        ASSERT_FALSE(runTask(again->save()).has_value());
        EXPECT_EQ(readFileBytes(file), written);
    }
}

TEST(SettingsBounds, TextsAreKeptAsTheFileGivesThemBack) {
    SettingsFields start;
    const SettingsChange change{.name =
                                    QStringLiteral(" A") + QChar(0xd800) + QStringLiteral("na "),
                                .location = QChar(0xfeff) + QStringLiteral("Room")};
    // No file takes part here: the change is applied to plain fields. The result is a variant that
    // holds the new fields when the change is accepted, so get_if returns null after a refusal.
    const auto applied = applySettingsChange(start, change);
    const auto* fields = std::get_if<SettingsFields>(&applied);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->name, QStringLiteral("A?na")); // a lone surrogate has no UTF-8 form
    EXPECT_EQ(fields->location, *change.location);   // the mark belongs to the text
}

TEST_F(SettingsBoundsTest, RefusedChangesLeaveSettingsAndFileAsTheyWere) {
    auto s = configured();
    // Created after the set-up change, so the signal from that change is not counted and any later
    // one is a failure.
    QSignalSpy spy(s.get(), &Settings::changed);
    const SettingsFields before = s->fields();
    const QByteArray file = readFile();
    // One Settings object goes through all the cases in turn, so something left behind by one
    // refusal would also show up in the next.
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.label);
        const auto refusal = runTask(s->update(c.change));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(*refusal, c.refusal);
        EXPECT_TRUE(s->fields() == before);
        EXPECT_EQ(readFile(), file);
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(s->isConfigured());
}

TEST(SettingsBounds, LargestAcceptedChangeStaysFarBelowTheReadLimit) {
    // U+0001 takes six bytes in the file ("\u0001"), more than any other UTF-16 unit.
    const QChar worst(1);
    // In UTF-16 units this is 200 + 200 + 35 + 256 × 253 = 65,203. At six bytes each that makes
    // 391,218 bytes, which leaves about 18,000 of the 409,600 allowed below for keys, quotes and
    // layout.
    const SettingsChange largest{.name = QString(kMaxNameLength, worst),
                                 .location = QString(kMaxNameLength, worst),
                                 .language = QString(kMaxLanguageLength, worst),
                                 .extraTargets =
                                     QStringList(kMaxTargets, QString(kMaxTargetLength, worst))};
    SettingsFields start;
    start.deviceId = kDeviceId;
    const auto applied = applySettingsChange(start, largest);
    const auto* fields = std::get_if<SettingsFields>(&applied);
    ASSERT_NE(fields, nullptr);
    const qint64 size = serializeSettingsFile(*fields).size();
    EXPECT_LT(size, 400 * 1024);
    // Raising one of the length bounds uses up this tenfold margin, so the read limit has to be
    // looked at together with them.
    EXPECT_LT(size * 10, kMaxSettingsFileBytes);
}

TEST_F(SettingsBoundsTest, LargeValidFilesBelowTheReadLimitLoadWhole) {
    const QByteArray object = QByteArrayLiteral(R"({"deviceId":"0011223344556677","name":"Ana"})");
    struct Case {
        const char* label;
        QByteArray bytes;
        qsizetype targets;
    };
    // Far more targets than update would take. The bound on the list belongs to changes, not to
    // reading, so a file written by hand keeps its whole list.
    QByteArray listed = QByteArrayLiteral(R"({"deviceId":"0011223344556677","name":"Ana",)") +
                        R"("extraTargets":[")" +
                        manyHostNames().join(QStringLiteral("\",\"")).toUtf8() + "\"]}";
    // Blanks after the closing brace are valid JSON, so the second file differs from a tiny one in
    // size alone. It shows that a file of exactly the limit is still read.
    const Case cases[] = {
        {"70,000 host names, written by hand", listed, 70000},
        {"padded to the read limit exactly",
         object + QByteArray(kMaxSettingsFileBytes - object.size(), ' '), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(c.bytes);
        auto s = load();
        EXPECT_EQ(s->deviceId(), kDeviceId);
        EXPECT_EQ(s->name(), QStringLiteral("Ana"));
        EXPECT_EQ(s->extraTargets().size(), c.targets);
        // Loading a good file must leave it byte for byte as it was, without laying it out anew.
        EXPECT_EQ(readFile(), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(rejectedPath()));
    }
}

TEST_F(SettingsBoundsTest, FileAboveTheReadLimitIsSetAsideBeforeTheDefaultsAreSaved) {
    const QByteArray object = QByteArrayLiteral(R"({"deviceId":"0011223344556677","name":"Ana"})");
    // One byte more than the padded file that loads whole in the test above.
    const QByteArray huge = object + QByteArray(kMaxSettingsFileBytes - object.size() + 1, ' ');
    // A file set aside earlier must not block this one: the newer content replaces it.
    writeFileBytes(rejectedPath(), "an earlier one");
    writeFile(huge);

    ::testing::internal::CaptureStderr();
    auto s = load();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(readFileBytes(rejectedPath()), huge);
    // One line break means one message, so the problem is reported once and not again by a second
    // step.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("settings.json.rejected"), std::string::npos) << said;
    EXPECT_NE(s->deviceId(), kDeviceId);
    EXPECT_EQ(s->name(), QString());
    // Reading the file back shows that load itself saved the new id. Otherwise each start would
    // make up another one.
    EXPECT_EQ(parseSettingsFile(readFile(), QString()).deviceId, s->deviceId());
}

TEST_F(SettingsBoundsTest, FileThatCannotBeSetAsideIsStillReported) {
    // A directory with something in it stands where the file should go, so the file cannot be
    // moved there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("settings.json.rejected/inside")));
    writeFile(QByteArray(kMaxSettingsFileBytes + 1, ' '));

    ::testing::internal::CaptureStderr();
    auto s = load();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("could not be kept"), std::string::npos) << said;
    // Even then the start goes on with a fresh id of 16 characters.
    EXPECT_EQ(s->deviceId().size(), 16);
}

TEST_F(SettingsBoundsTest, SaveRefusesAFileTheNextStartWouldTurnAway) {
    // A hand-made file of 700,000 days: under the limit as written, above it once the
    // store lays the list out one day a line.
    QByteArray days = QByteArrayLiteral(R"({"deviceId":"0011223344556677","days":[1)");
    // Each round adds two bytes, so the file comes to 1,400,040 bytes. One day a line adds at
    // least a line break to each entry, which takes the list past 2,100,000.
    for (int i = 1; i < 700000; ++i)
        days += ",1";
    days += "]}";
    ASSERT_LT(days.size(), kMaxSettingsFileBytes);
    writeFile(days);
    auto s = load();
    ASSERT_EQ(s->fields().days.size(), 700000);
    QSignalSpy spy(s.get(), &Settings::changed);

    // The change itself is small and valid; it is the days already loaded that make the saved file
    // too large. The refusal must leave the name, the signal count and the file untouched.
    const auto failure = runTask(s->update({.name = QStringLiteral("Ana")}));
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->indexOf(QStringLiteral("more than")), -1) << failure->toStdString();
    EXPECT_EQ(s->name(), QString());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(readFile(), days);
}
