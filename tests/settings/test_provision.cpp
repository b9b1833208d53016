/*
 * Tests how a provisioning JSON turns into settings, in two layers. The first works on text:
 * parse() yields a Provision with the accepted changes, the locked keys, the revision and the
 * errors, and provisionApplies() decides whether a device takes it. The second writes
 * provision.json into a temporary data folder and goes through a whole start, in which the
 * settings are loaded first and provisioned after. State passes from one start to the next only
 * through that folder, so the order of writes and starts inside a test matters.
 */
#include "settings/provision.h"
#include "settings/provision_at_start.h"
#include "settings/settings.h"

#include "file_bytes.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace velmora;

namespace {

const QString kProvisionedCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");
const QString kHost = QStringLiteral("pc-07");

Provision parse(const char* json) {
    return parseProvision(QByteArray(json), kHost);
}

TEST(Provision, EveryGoodFieldBecomesPartOfTheChange) {
    // The code arrives in lower case with dashes and must come out as the 20 plain characters of
    // kProvisionedCode; {hostname} is replaced by pc-07, and the blanks around the location are
    // dropped.
    const Provision p = parse(R"({"code":"7k3m-q9x2-hb4t-d8rw-6pzn","location":" Room {hostname} ",
        "name":"Desk of {hostname}","language":"es","port":5000,
        "extraTargets":["10.0.0.9","relay-gw.school.example"],"soundId":"triple","volume":0.9,
        "locked":["port","code"],"revision":7,"reapply":true})");
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(u'\n').toStdString();
    EXPECT_EQ(p.change.code, kProvisionedCode);
    EXPECT_EQ(p.change.location, QStringLiteral("Room pc-07"));
    EXPECT_EQ(p.change.name, QStringLiteral("Desk of pc-07"));
    EXPECT_EQ(p.change.language, QStringLiteral("es"));
    EXPECT_EQ(p.change.port, 5000);
    EXPECT_EQ(p.change.extraTargets,
              (QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("relay-gw.school.example")}));
    EXPECT_EQ(p.change.soundId, QStringLiteral("triple"));
    EXPECT_EQ(p.change.volume, 0.9);
    EXPECT_EQ(p.locked,
              (QStringList{QStringLiteral("code"), QStringLiteral("port")})); // file order
    EXPECT_EQ(p.revision, 7);
    EXPECT_TRUE(p.reapply);
}

struct BadField {
    const char* json;
    const char* error;
};

class ProvisionBadField : public ::testing::TestWithParam<BadField> {};

// A bad field is one error line and is left out; the good field beside it still applies.
TEST_P(ProvisionBadField, IsAnErrorAndTheRestStillApplies) {
    // For the fragment "port":0 the document becomes {"name":"Ana","port":0}, one good field ahead
    // of a bad one.
    const std::string json = std::string(R"({"name":"Ana",)") + GetParam().json + "}";
    const Provision p = parse(json.c_str());
    // ASSERT ends the test here when there is no error, before front() is called on an empty list.
    ASSERT_EQ(p.errors.size(), 1) << p.errors.join(u'\n').toStdString();
    EXPECT_EQ(p.errors.front().toStdString(), GetParam().error);
    EXPECT_EQ(p.change.name, QStringLiteral("Ana"));
    EXPECT_FALSE(p.change.code || p.change.port || p.change.location || p.change.volume ||
                 p.change.extraTargets || p.change.soundId || p.change.language);
    EXPECT_TRUE(p.locked.isEmpty());
}

// Values are refused here, not pulled into range or converted: volume 1.5 is an error, although a
// settings file with volume 5 loads as 1.0, and the text "47474" is no port. The port
// 18446744073709551615 is too large for a signed 64-bit integer and must give the same message as
// 0 instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Fields, ProvisionBadField,
    ::testing::Values(
        // The code is never repeated in an error.
        BadField{R"("code":"7K3M-Q9X2-HB4T-D8RW-6PZ")", R"("code" must be a facility code)"},
        BadField{R"("code":12)", R"("code" must be a facility code)"},
        BadField{R"("location":"   ")",
                 R"("location" must be a text that is not blank, at most 200 characters)"},
        BadField{R"("language":"fr")", R"("language" must be "es" or "en")"},
        BadField{R"("port":0)", R"("port" must be an integer from 1 to 65535)"},
        BadField{R"("port":"47474")", R"("port" must be an integer from 1 to 65535)"},
        BadField{R"("port":18446744073709551615)", R"("port" must be an integer from 1 to 65535)"},
        BadField{R"("extraTargets":["10.0.0.256"])",
                 R"("extraTargets" must be a list of at most 256 IPv4 addresses or host names)"},
        BadField{R"("extraTargets":"10.0.0.9")",
                 R"("extraTargets" must be a list of at most 256 IPv4 addresses or host names)"},
        BadField{R"("soundId":"kazoo")", R"("soundId" must be the id of a built-in sound)"},
        BadField{R"("volume":1.5)", R"("volume" must be a number from 0.3 to 1)"},
        BadField{R"("locked":["drill"])",
                 R"("locked" must be a list of the keys name, location, code, port, soundId, )"
                 R"(volume, language, extraTargets)"},
        BadField{R"("revision":1.5)", R"("revision" must be an integer)"},
        BadField{R"("reapply":"yes")", R"("reapply" must be true or false)"},
        BadField{R"("deviceId":"0011223344556677")", R"(unknown key "deviceId")"}));

// Text that is not JSON and JSON that is not an object give different errors, one each. A missing
// file gives a result that tests false, which keeps absence apart from bad content.
TEST(Provision, AFileThatDoesNotReadIsOneError) {
    EXPECT_EQ(parse("{\"name\":").errors, QStringList{QStringLiteral("not a JSON text")});
    EXPECT_EQ(parse("[1]").errors, QStringList{QStringLiteral("not a JSON object")});
    EXPECT_FALSE(readProvision(QStringLiteral("/nonexistent/provision.json"), kHost));
}

TEST(Provision, WhenItApplies) {
    struct Case {
        bool configured;
        bool reapply;
        qint64 revision;
        std::optional<qint64> applied;
        bool applies;
    };
    // A device not yet configured takes the provision whatever the revisions say, even 1 after 5.
    // A configured one needs reapply and a revision above the applied one: 2 after 1 passes, 1
    // after 1 and 0 after 3 do not. With none applied so far, even revision 0 passes.
    const Case cases[] = {
        {.configured = false, .reapply = false, .revision = 1, .applied = 5, .applies = true},
        {.configured = true, .reapply = false, .revision = 9, .applied = 1, .applies = false},
        {.configured = true, .reapply = true, .revision = 2, .applied = 1, .applies = true},
        {.configured = true, .reapply = true, .revision = 1, .applied = 1, .applies = false},
        {.configured = true, .reapply = true, .revision = 0, .applied = 3, .applies = false},
        {.configured = true, .reapply = true, .revision = 0, .applied = {}, .applies = true},
    };
    for (const Case& c : cases) {
        Provision p;
        p.reapply = c.reapply;
        p.revision = c.revision;
        EXPECT_EQ(provisionApplies(p, c.configured, c.applied), c.applies)
            << c.configured << c.reapply << c.revision;
    }
}

TEST(Provision, TheCheckDescribesEveryFieldButNeverShowsTheCode) {
    const Provision p = parse(
        R"({"code":"7K3MQ9X2HB4TD8RW6PZN","name":"PC {hostname}","port":5000,"locked":["code"]})");
    // Fields the text leaves out get no line, except revision and reapply, which show their
    // defaults 0 and false.
    const QStringList lines = describeProvision(p);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("code: a valid facility code"),
                                  QStringLiteral("name: PC pc-07"), QStringLiteral("port: 5000"),
                                  QStringLiteral("locked: code"), QStringLiteral("revision: 0"),
                                  QStringLiteral("reapply: false")}));
    EXPECT_FALSE(lines.join(u' ').contains(kProvisionedCode));
}

class ProvisionAtStart : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("provision.json")); }
    void writeProvision(const char* json) const { writeFileBytes(file(), QByteArray(json)); }
    // Acts as one program start: the settings are loaded from the folder, then the provision is
    // applied to that same object. Each call builds a new Settings, so a second start sees only
    // what the first left on disk.
    std::unique_ptr<Settings> start(ProvisionReport* report = nullptr) const {
        auto settings = runTask(Settings::load(dir.path(), QStringLiteral("en_US")));
        auto made = runTask(provisionAtStart(*settings, dir.path(), file(), kHost));
        if (report)
            *report = made;
        return settings;
    }

    // GoogleTest makes a new fixture for each test, so no file carries over from one to the next.
    // The folder is removed with the fixture, after the settings held in the test body are gone.
    QTemporaryDir dir;
};

TEST_F(ProvisionAtStart, ANewDeviceIsInTheFacilityAtItsFirstStart) {
    writeProvision(R"({"code":"7K3MQ9X2HB4TD8RW6PZN","location":"Room {hostname}",
        "name":"Front desk","port":5000,"volume":"loud","locked":["code"],"revision":2})");
    ProvisionReport report;
    const auto settings = start(&report);
    EXPECT_TRUE(settings->isConfigured());
    EXPECT_EQ(settings->location(), QStringLiteral("Room pc-07"));
    EXPECT_EQ(settings->port(), 5000);
    EXPECT_EQ(settings->volume(), 0.6); // the bad volume left the default
    EXPECT_TRUE(report.present);
    EXPECT_EQ(report.revision, 2);
    EXPECT_EQ(report.errors,
              QStringList{QStringLiteral(R"("volume" must be a number from 0.3 to 1)")});
    // The revision has to be kept in the data folder, not just in the report, because later starts
    // compare against it.
    EXPECT_EQ(appliedProvisionRevision(dir.path()), 2);
}

TEST_F(ProvisionAtStart, AConfiguredDeviceKeepsWhatItHasUnlessANewerRevisionIsReapplied) {
    writeProvision(R"({"code":"7K3MQ9X2HB4TD8RW6PZN","location":"Hall","name":"PC","revision":1})");
    // Nothing is configured yet, so this start applies Hall and records revision 1.
    start();
    {
        // update() gives an error text on failure and nothing on success, hence ASSERT_FALSE. The
        // block ends the life of this Settings before the next start reads the folder.
        auto settings = start();
        ASSERT_FALSE(runTask(settings->update({.location = QStringLiteral("Library")})));
    }
    // The same revision again, and an older one asked to reapply: nothing changes.
    EXPECT_EQ(start()->location(), QStringLiteral("Library"));
    writeProvision(R"({"location":"Gym","reapply":true,"revision":0})");
    EXPECT_EQ(start()->location(), QStringLiteral("Library"));
    // A newer revision that asks for it applies once.
    writeProvision(R"({"location":"Gym","reapply":true,"revision":4})");
    EXPECT_EQ(start()->location(), QStringLiteral("Gym"));
    {
        auto settings = start();
        ASSERT_FALSE(runTask(settings->update({.location = QStringLiteral("Lab")})));
    }
    // Revision 4 was recorded when Gym was applied, and 4 is not above 4, so the unchanged file
    // leaves Lab alone.
    EXPECT_EQ(start()->location(), QStringLiteral("Lab"));
}

TEST_F(ProvisionAtStart, ALockedKeyRefusesAChangeButNotItsOwnValue) {
    writeProvision(R"({"code":"7K3MQ9X2HB4TD8RW6PZN","location":"Hall","name":"PC","port":5000,
        "locked":["port","code"]})");
    const auto settings = start();
    EXPECT_EQ(settings->locked(), (QStringList{QStringLiteral("code"), QStringLiteral("port")}));
    // The refusal names the key and not the value, which matters for the code below: its error
    // must not repeat what was typed.
    EXPECT_EQ(runTask(settings->update({.port = 6000})),
              QStringLiteral("port is managed by this computer's administrator"));
    EXPECT_EQ(runTask(settings->update({.code = QStringLiteral("22222-22222-22222-22222")})),
              QStringLiteral("code is managed by this computer's administrator"));
    EXPECT_EQ(settings->port(), 5000);
    // A screen saves every field at once: the locked ones unchanged pass.
    EXPECT_FALSE(runTask(settings->update(
        {.name = QStringLiteral("Reception"), .code = kProvisionedCode, .port = 5000})));
    EXPECT_EQ(settings->name(), QStringLiteral("Reception"));
}

} // namespace
