/*
 * Drives SettingsForm with no screen around it, against the store, mesh, preview and scripted host
 * that ScreenServices holds. A test puts values in the store, builds a Form on it, types through
 * the setters, and saves or calls one of the actions that save by themselves. The outcome is then
 * read back from the stored settings, the bytes of the file, the form's signals and the number of
 * transports made. Much of this ends later than the call that starts it, so tests wait on a signal
 * or a condition before they check.
 */
#include "screen_fixture.h"

#include "security/facility_code.h"
#include "ui/settings_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// Wires a form to the services of one test. The form gets plain pointers to them, so the
// ScreenServices must be declared before the Form: locals are destroyed in reverse order, and the
// form then goes first.
struct Form {
    explicit Form(ScreenServices& s, bool firstRun = false) {
        form.setFirstRun(firstRun);
        form.setSettings(s.settings.get());
        form.setMesh(s.mesh.get());
        form.setPreview(&s.preview);
    }
    // Runs the save to its end; false when it did not end in time.
    bool save() {
        // The spy has to exist before save() is called, since a save may finish inside the call.
        // For the same reason the count is looked at before wait(), which returns true only for a
        // further signal. A true result means the save ended, not that it stored something: a
        // refused save ends too.
        QSignalSpy finished(&form, &SettingsForm::saveFinished);
        form.save();
        return !finished.isEmpty() || finished.wait(5000);
    }
    // Public, so that tests reach the setters and the signals directly.
    SettingsForm form;
};

// A file that cannot be opened reads as empty bytes. Comparing the content before and after a save
// therefore also works in a first run, where the file may not exist yet: a save that wrote one
// would change the result from empty to something.
QByteArray fileOf(const Settings& settings) {
    QFile file(settings.filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One save from start to end: what the store holds beforehand, what is typed, what the form
// reports before the save, and what the store holds after it.
struct SaveCase {
    const char* what;
    // Put in the store before the form is made, and expected there unchanged when the save is
    // refused.
    QStringList savedTargets;
    QString name, location, port, targets;
    // These two flags are compared after typing and before saving. They tell whether the typed
    // text means something other than the stored value, not whether the text differs.
    bool identityChanged;
    bool networkChanged;
    // Also the expected answer to "is the port free of errors", because the port is the only field
    // that blocks a save in this table.
    bool saves;
    // Transports the save makes: 1 when the port or the targets really change, 0 for a change of
    // name or for a refused save.
    int restarts;
    QString storedName;
    int storedPort;
    // Looked at only when the case saves.
    QStringList storedTargets;
};

// Typed text is compared in its cleaned form. " Room 12 " equals the stored "Room 12", so the
// identity is unchanged; "a\n\n ,b," splits into a and b, the saved list, so the network is
// unchanged and nothing restarts. An unreadable port such as "47a" does not count as a network
// change; in the 65536 case the flag is true, and there the target "x" is new as well. With port 0
// the valid new name Cy is not stored either: a save takes all fields or none.
const SaveCase kSaveCases[] = {
    {"name only",
     {},
     u"  Cy  "_s,
     u"Room 12"_s,
     u"47474"_s,
     u""_s,
     true,
     false,
     true,
     0,
     u"Cy"_s,
     47474,
     {}},
    {"location with blanks only around it",
     {},
     u"Ana"_s,
     u" Room 12 "_s,
     u"47474"_s,
     u""_s,
     false,
     false,
     true,
     0,
     u"Ana"_s,
     47474,
     {}},
    {"another port",
     {},
     u"Ana"_s,
     u"Room 12"_s,
     u" 47475 "_s,
     u""_s,
     false,
     true,
     true,
     1,
     u"Ana"_s,
     47475,
     {}},
    {"new targets",
     {},
     u"Ana"_s,
     u"Room 12"_s,
     u"47474"_s,
     u"10.0.0.9,\n host.lan"_s,
     false,
     true,
     true,
     1,
     u"Ana"_s,
     47474,
     {u"10.0.0.9"_s, u"host.lan"_s}},
    {"saved targets with other separators",
     {u"a"_s, u"b"_s},
     u"Ana"_s,
     u"Room 12"_s,
     u"47474"_s,
     u"a\n\n ,b,"_s,
     false,
     false,
     true,
     0,
     u"Ana"_s,
     47474,
     {u"a"_s, u"b"_s}},
    {"port 0",
     {},
     u"Cy"_s,
     u"Room 12"_s,
     u"0"_s,
     u""_s,
     true,
     false,
     false,
     0,
     u"Ana"_s,
     47474,
     {}},
    {"port above 65535",
     {},
     u"Ana"_s,
     u"Room 12"_s,
     u"65536"_s,
     u"x"_s,
     false,
     true,
     false,
     0,
     u"Ana"_s,
     47474,
     {}},
    {"port that is no number",
     {},
     u"Ana"_s,
     u"Room 12"_s,
     u"47a"_s,
     u""_s,
     false,
     false,
     false,
     0,
     u"Ana"_s,
     47474,
     {}},
    {"empty port",
     {},
     u"Ana"_s,
     u"Room 12"_s,
     u""_s,
     u""_s,
     false,
     false,
     false,
     0,
     u"Ana"_s,
     47474,
     {}},
};

} // namespace

// Runs each row on fresh services, so that no row sees what an earlier one stored.
TEST(SettingsForm, SavesByTheRulesOfEachField) {
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.what);
        ScreenServices s;
        s.configure();
        // Must come before the form is made: the form takes its fields from the store at that
        // point and does not follow later changes.
        runTask(s.settings->update({.extraTargets = c.savedTargets}));
        s.transportsMade = 0; // the mesh has followed the stored targets; the form's save counts
        Form f(s);
        QSignalSpy saved(&f.form, &SettingsForm::saved);
        f.form.setName(c.name);
        f.form.setLocation(c.location);
        f.form.setPortText(c.port);
        f.form.setTargetsText(c.targets);
        // Read before the save, because a successful save makes the typed and the stored values
        // equal again.
        EXPECT_EQ(f.form.identityChanged(), c.identityChanged);
        EXPECT_EQ(f.form.networkChanged(), c.networkChanged);
        EXPECT_EQ(f.form.portError().isEmpty(), c.saves);
        const QByteArray before = fileOf(*s.settings);

        ASSERT_TRUE(f.save());
        EXPECT_EQ(s.transportsMade, c.restarts);
        EXPECT_EQ(saved.size(), c.saves ? 1 : 0);
        EXPECT_EQ(s.settings->name(), c.storedName);
        EXPECT_EQ(s.settings->port(), c.storedPort);
        // A refused row expects its starting list here, whatever was typed: the row with port
        // 65536 types "x" and still ends with no targets.
        EXPECT_EQ(s.settings->extraTargets(), c.saves ? c.storedTargets : c.savedTargets);
        if (!c.saves) {
            // The bytes are compared as well as the values, so a rewrite of the file with other
            // content would be noticed.
            EXPECT_EQ(fileOf(*s.settings), before);
        }
    }
}

// The error follows the typed port and the language without a save in between: 99999 is out of
// range at once, setStrings() alone turns the text into Spanish, and 5000 removes it.
TEST(SettingsForm, PortErrorNamesTheRangeInTheLanguageInForce) {
    ScreenServices s;
    s.configure();
    Form f(s);
    EXPECT_TRUE(f.form.portError().isEmpty());
    f.form.setPortText(u"99999"_s);
    EXPECT_EQ(f.form.portError(), Strings(false).portBad());
    f.form.setStrings(Strings(true));
    EXPECT_EQ(f.form.portError(), Strings(true).portBad());
    f.form.setPortText(u"5000"_s);
    EXPECT_TRUE(f.form.portError().isEmpty());
}

// A save with an empty location or name, or a target that is no address, saves nothing: the
// field says why, in the first run (no code is made) and in the settings alike.
TEST(SettingsForm, RefusesToSaveWhatWouldLeaveTheDeviceUnreachable) {
    // The two flags say which fields carry a mark after the refused save. badTargets is the list
    // the targets error must quote, empty when the targets are fine.
    struct Case {
        const char* what;
        QString name, location, targets;
        bool locationMarked, nameMarked;
        QString badTargets;
    };
    // In the last case four targets are typed with blanks between them. ok-host.example is valid
    // and left out; the other three are quoted in the order typed, joined with a comma and a
    // blank.
    const Case cases[] = {
        {"no location", u"Ana"_s, u""_s, u""_s, true, false, {}},
        {"a location of blanks", u"Ana"_s, u" \t "_s, u""_s, true, false, {}},
        {"no name", u""_s, u"Room 12"_s, u""_s, false, true, {}},
        {"neither", u" "_s, u""_s, u""_s, true, true, {}},
        {"an address with a fifth number", u"Ana"_s, u"Room 12"_s, u"10.0.0.1.5, host.lan"_s, false,
         false, u"10.0.0.1.5"_s},
        {"an octet above 255 and a name with a blank's neighbour", u"Ana"_s, u"Room 12"_s,
         u"10.0.0.256 bad_name ok-host.example -lead"_s, false, false,
         u"10.0.0.256, bad_name, -lead"_s},
    };
    for (const bool firstRun : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (firstRun ? ", first run" : ", settings"));
            ScreenServices s;
            // A first run starts from an unconfigured store with no code; the settings variant
            // needs a name, a location and a code that the refused save must leave alone.
            if (!firstRun)
                s.configure();
            Form f(s, firstRun);
            QSignalSpy saved(&f.form, &SettingsForm::saved);
            // A refusal is the form's own decision and has its own signal, apart from saveFailed,
            // which reports that the store did not take the change.
            QSignalSpy refused(&f.form, &SettingsForm::saveRefused);
            f.form.setName(c.name);
            f.form.setLocation(c.location);
            f.form.setTargetsText(c.targets);
            // Nothing is marked before a save is tried, but a bad target shows at once.
            EXPECT_TRUE(f.form.locationError().isEmpty());
            EXPECT_TRUE(f.form.nameError().isEmpty());
            const QByteArray before = fileOf(*s.settings);

            ASSERT_TRUE(f.save());
            EXPECT_EQ(refused.size(), 1);
            EXPECT_EQ(saved.size(), 0);
            EXPECT_EQ(fileOf(*s.settings), before);
            // The code is still empty in a first run and still there in the settings, so the
            // refusal neither made one nor dropped one.
            EXPECT_EQ(s.settings->code().isEmpty(), firstRun);
            EXPECT_EQ(s.transportsMade, 0);
            EXPECT_EQ(f.form.locationError(),
                      c.locationMarked ? Strings(false).locationMissing() : QString());
            EXPECT_EQ(f.form.nameError(), c.nameMarked ? Strings(false).nameMissing() : QString());
            EXPECT_EQ(f.form.targetsError(),
                      c.badTargets.isEmpty() ? QString() : Strings(false).targetsBad(c.badTargets));
            EXPECT_EQ(f.form.hasFacility(), !firstRun); // a first run keeps its facility choice
        }
    }
}

// Covers the life of a mark: set by a refused save, retold when the language changes, gone once
// the field has text, and no obstacle to the next save.
TEST(SettingsForm, AMarkGoesAsSoonAsTheFieldIsFilled) {
    ScreenServices s;
    Form f(s, true);
    // With the name filled, the location is the one thing missing, so the first save is refused
    // for that reason alone.
    f.form.setName(u"Ana"_s);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.form.locationError(), Strings(false).locationMissing());
    f.form.setStrings(Strings(true));
    EXPECT_EQ(f.form.locationError(), Strings(true).locationMissing());
    f.form.setLocation(u"Room 12"_s);
    EXPECT_TRUE(f.form.locationError().isEmpty());

    // Made after the refused save, so both spies count signals of the second save only.
    QSignalSpy saved(&f.form, &SettingsForm::saved);
    QSignalSpy joined(&f.form, &SettingsForm::joinedFacility);
    ASSERT_TRUE(f.save());
    EXPECT_TRUE(s.settings->isConfigured());
    // The code that was made up must pass the same check as a typed one.
    EXPECT_TRUE(normalizeFacilityCode(s.settings->code()).has_value());
    EXPECT_EQ(saved.size(), 0);  // the first run shows no message bar
    EXPECT_EQ(joined.size(), 0); // a new facility was made, none joined
    EXPECT_EQ(s.transportsMade, 0);
}

// Counterpart of the first run that makes a new facility: here joinedFacility is expected once,
// because the code was typed and not generated.
TEST(SettingsForm, TakingATypedCodeAtSetUpIsAJoin) {
    ScreenServices s;
    Form f(s, true);
    QSignalSpy joined(&f.form, &SettingsForm::joinedFacility);
    f.form.setName(u"Bo"_s);
    f.form.setLocation(u"Front desk"_s);
    // Selects the typed code as the source; createNew is what separates this save from one that
    // makes a facility.
    f.form.setCreateNew(false);
    f.form.setCode(kCodeA);
    ASSERT_TRUE(f.save());
    EXPECT_TRUE(s.settings->isConfigured());
    EXPECT_EQ(joined.size(), 1);
}

// The title is asked for again after setStrings(), so it has to follow the language like the other
// texts.
TEST(SettingsForm, TheAutostartSwitchNamesThisBuildsPlatform) {
    ScreenServices s;
    Form f(s);
    // This build is for Linux.
    EXPECT_EQ(f.form.autostartTitle(), Strings(false).startWithComputer());
    f.form.setStrings(Strings(true));
    EXPECT_EQ(f.form.autostartTitle(), u"Iniciar con el equipo"_s);
}

// A code error belongs to the attempt, not to the text. It appears on saving, stays while the code
// is edited, and goes when the choice between new and join is switched.
TEST(SettingsForm, FirstRunJoinWithABadCodeShowsTheErrorUntilTheChoiceChanges) {
    ScreenServices s;
    Form f(s, true);
    f.form.setName(u"Bo"_s);
    f.form.setLocation(u"Front desk"_s);
    f.form.setCreateNew(false);
    f.form.setCode(u"35ER-FYBE-PQC9-1TVJ-QK9"_s); // one symbol short
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.form.codeError(), Strings(false).facilityCodeBad());
    // Name and location were valid, yet they are not stored without a good code.
    EXPECT_TRUE(s.settings->name().isEmpty()); // nothing saved
    EXPECT_FALSE(s.settings->facilityKey());

    f.form.setCode(u"35ER-FYBE-PQC9-1TVJ-QK92"_s); // typing does not clear it
    EXPECT_FALSE(f.form.codeError().isEmpty());
    f.form.setCreateNew(true);
    EXPECT_TRUE(f.form.codeError().isEmpty());
    // Coming back to the join choice does not bring the old error back, although no save has
    // happened since.
    f.form.setCreateNew(false);
    EXPECT_TRUE(f.form.codeError().isEmpty());

    // Lower case and blanks are accepted: the code is stored as its 20 symbols in capitals,
    // without separators.
    f.form.setCode(u"35er fybe pqc9 1tvj qk92"_s);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(s.settings->code(), u"35ERFYBEPQC91TVJQK92"_s);
    EXPECT_TRUE(s.settings->isConfigured());
}

// A name of 201 characters passes the form but not the store, so the result is saveFailed. The
// valid port 47000 went along in the same save and must not be stored on its own.
TEST(SettingsForm, RefusalOfTheStoreIsReportedAndNothingSaved) {
    ScreenServices s;
    s.configure();
    Form f(s);
    QSignalSpy failed(&f.form, &SettingsForm::saveFailed);
    QSignalSpy saved(&f.form, &SettingsForm::saved);
    f.form.setName(QString(201, u'x'));
    f.form.setPortText(u"47000"_s);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(s.settings->name(), u"Ana"_s);
    EXPECT_EQ(s.transportsMade, 0); // the old port is still the one in force
}

// The form copies the stored values once. A later change elsewhere overwrites no field, touched or
// not: the port still reads 47474 although nobody typed it.
TEST(SettingsForm, FieldsKeepWhatWasTypedWhenSettingsChangeElsewhere) {
    ScreenServices s;
    s.configure();
    Form f(s);
    EXPECT_EQ(f.form.name(), u"Ana"_s);
    EXPECT_EQ(f.form.portText(), u"47474"_s);
    f.form.setName(u"Typed"_s);
    runTask(s.settings->update({.name = u"Elsewhere"_s, .port = 4000}));
    EXPECT_EQ(f.form.name(), u"Typed"_s);
    EXPECT_EQ(f.form.portText(), u"47474"_s);
    // The comparison is made with the store as it is now, 4000, and not with the value the form
    // started from.
    EXPECT_TRUE(f.form.networkChanged()); // the typed port now differs from the saved one
}

// The card shows the trimmed text of a field, or a hint while the field is empty. The IsHint flags
// tell the two apart, since a hint is ordinary text as well.
TEST(SettingsForm, PreviewCardShowsHintsForEmptyFields) {
    ScreenServices s;
    Form f(s, true);
    EXPECT_EQ(f.form.previewLocation(), u"Where you are"_s);
    EXPECT_TRUE(f.form.previewLocationIsHint());
    EXPECT_EQ(f.form.previewFrom(), u"from your name"_s);
    f.form.setLocation(u"  Gym "_s);
    f.form.setName(u" Cy"_s);
    EXPECT_EQ(f.form.previewLocation(), u"Gym"_s);
    EXPECT_EQ(f.form.previewFrom(), u"from Cy"_s);
    EXPECT_FALSE(f.form.previewFromIsHint());
}

// The index is 0 for en and 1 for es; a stored value that matches neither exactly gives -1, so
// nothing is selected. The match is case-sensitive, as "ES" shows.
TEST(SettingsForm, LanguageSelectorShowsTheStoredChoice) {
    const struct {
        QString stored;
        int index;
    } cases[] = {{u"en"_s, 0}, {u"es"_s, 1}, {u"fr"_s, -1}, {u"ES"_s, -1}};
    for (const auto& c : cases) {
        ScreenServices s;
        runTask(s.settings->update({.language = c.stored}));
        Form f(s);
        EXPECT_EQ(f.form.languageIndex(), c.index) << c.stored.toStdString();
    }
    // Starts from a language without an index, to show that choosing one leads out of -1.
    ScreenServices s;
    runTask(s.settings->update({.language = u"fr"_s}));
    Form f(s);
    f.form.chooseLanguage(u"es"_s);
    // chooseLanguage() saves without save(), and the store may take the value only after the call
    // returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.settings->language() == u"es"_s; }, 2000));
    EXPECT_EQ(f.form.languageIndex(), 1);
}

// The summaries are read from the live settings and the peer list. One peer heard after the form
// was made turns "waiting" into a count, and the stored volume 0.6 is shown as 60%.
TEST(SettingsForm, SummariesFollowSettingsAndPeers) {
    ScreenServices s;
    s.configure();
    runTask(s.settings->update({.drill = true, .volume = 0.6}));
    Form f(s);
    EXPECT_EQ(f.form.facilitySummary(), Strings(false).waiting());
    s.hearPeer(u"00112233aabbccdd"_s);
    EXPECT_EQ(f.form.facilitySummary(), u"Connected \u00B7 1 device online"_s);
    EXPECT_EQ(f.form.soundSummary(), u"Soft triple beep at 60%, drill mode on"_s);
    EXPECT_EQ(f.form.portSummary(), u"Port 47474"_s);
    EXPECT_EQ(f.form.soundTileText(),
              u"Soft triple beep, Steady\nWhat this device plays when an alarm arrives."_s);
    f.form.setStrings(Strings(true));
    EXPECT_EQ(f.form.soundSummary(), u"Triple pitido suave al 60%, modo simulacro"_s);
}

// The form asks the host for the state by itself, so the answer is scripted before the form is
// made.
TEST(SettingsForm, AutostartShowsWhatTheHostAnswers) {
    ScreenServices s;
    s.host.answer("getAutostart", EncodableValue(true));
    Form f(s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.form.autostart(); }, 2000));
    EXPECT_EQ(f.form.computerSummary(), u"Starts by itself"_s);

    // Both answers are replaced before the switch, so the host agrees with the new state should it
    // be asked again.
    s.host.answer("getAutostart", EncodableValue(false));
    s.host.answer("setAutostart", EncodableValue());
    f.form.switchAutostart(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.form.autostart(); }, 2000));
    // The displayed state alone would not show that the host was told, so the recorded call and
    // its argument are checked too.
    const auto set = std::find_if(s.host.calls.begin(), s.host.calls.end(),
                                  [](const MethodCall& c) { return c.method == "setAutostart"; });
    // A fatal check, because the iterator is dereferenced next.
    ASSERT_NE(set, s.host.calls.end());
    const EncodableValue* enabled = set->arguments.find("enabled");
    ASSERT_NE(enabled, nullptr);
    ASSERT_TRUE(enabled->is<bool>());
    EXPECT_FALSE(*enabled->get<bool>());
}

// No answer is scripted for getAutostart. The form must then show the switch as off, with the
// matching summary, and not stay undecided.
TEST(SettingsForm, HostWithoutAnAnswerLeavesAutostartOff) {
    ScreenServices s;
    Form f(s);
    ScriptedHost::settle();
    EXPECT_FALSE(f.form.autostart());
    EXPECT_EQ(f.form.computerSummary(), u"Does not start by itself"_s);
}

// While the slider moves only the title follows; the store gets one change when the drag ends.
// Otherwise each step of a drag would be a write of its own.
TEST(SettingsForm, VolumeSavesOnceAtTheEndOfADragAndPlaysIt) {
    ScreenServices s;
    s.configure();
    s.host.answer("previewStart", EncodableValue());
    Form f(s);
    QSignalSpy changes(s.settings.get(), &Settings::changed);
    for (double step : {0.7, 0.8}) {
        f.form.setVolume(step);
        // Rounded like the title, since a product such as step * 100 need not be an exact whole
        // number in floating point.
        EXPECT_EQ(f.form.volumeTitle(),
                  u"Alarm volume: "_s + QString::number(qRound(step * 100)) + u'%');
    }
    // Two steps have been made and the store still holds 0.6 with no change signalled.
    EXPECT_EQ(changes.size(), 0);
    EXPECT_DOUBLE_EQ(s.settings->volume(), 0.6);

    f.form.endVolumeDrag(0.8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.form.previewPlaying(); }, 10000));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_DOUBLE_EQ(s.settings->volume(), 0.8);
    const auto isStart = [](const MethodCall& c) { return c.method == "previewStart"; };
    // The playing state and the host's record are waited for separately, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::any_of(s.host.calls, isStart); }, 2000));
    const auto start = std::ranges::find_if(s.host.calls, isStart);
    const EncodableValue* volume = start->arguments.find("volume");
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->is<double>());
    // The preview must sound at the volume just chosen, not at the 0.6 stored before the drag.
    EXPECT_DOUBLE_EQ(*volume->get<double>(), 0.8);
}

// testOrStop() decides by the playing state: the first call starts a preview, the second stops it.
// The start is waited for; the stop shows as soon as the call returns.
TEST(SettingsForm, TestButtonBecomesStopWhilePlayingAndBackWhenThePreviewEnds) {
    ScreenServices s;
    s.configure();
    s.host.answer("previewStart", EncodableValue());
    s.host.answer("previewStop", EncodableValue());
    Form f(s);
    EXPECT_FALSE(f.form.previewPlaying());
    f.form.testOrStop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.form.previewPlaying(); }, 10000));
    f.form.testOrStop();
    EXPECT_FALSE(f.form.previewPlaying());

    // One started elsewhere (the sound picker) counts too, and ends by itself.
    runTask(s.preview.play(u"yelp"_s, 0.5));
    // The form reads the shared preview, not a flag of its own, so it sees one that it did not
    // start.
    EXPECT_TRUE(f.form.previewPlaying());
    // The fixture's clock is moved on by hand, so the end of the preview is reached without
    // waiting 30 seconds.
    s.clock.advance(std::chrono::seconds(30));
    EXPECT_FALSE(f.form.previewPlaying());
}

// Destroying the form must silence what it started, or the sound would go on with no button left
// to stop it.
TEST(SettingsForm, LeavingTheScreenStopsThePreview) {
    ScreenServices s;
    s.configure();
    s.host.answer("previewStart", EncodableValue());
    s.host.answer("previewStop", EncodableValue());
    {
        // The inner block ends the form's life while the services live on, which is why the check
        // after it asks the preview directly.
        Form f(s);
        f.form.testOrStop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.form.previewPlaying(); }, 10000));
    }
    EXPECT_FALSE(s.preview.playing().has_value());
}

namespace {

// One change a settings screen asks for on its own, without the save button.
struct StoreFailureCase {
    const char* what;
    // Must trigger the write itself; the test does nothing more than call it and wait for
    // saveFailed.
    std::function<void(SettingsForm&)> ask;
};

} // namespace

// Each way of changing a setting must report a failed write through the same signal, and leave
// both the file and the values in memory as they were.
TEST(SettingsForm, AChangeTheStoreCannotWriteIsShownInTheLanguageInForce) {
    const StoreFailureCase cases[] = {
        {.what = "language", .ask = [](SettingsForm& f) { f.chooseLanguage(u"es"_s); }},
        {.what = "drill", .ask = [](SettingsForm& f) { f.setDrill(true); }},
        {.what = "volume", .ask = [](SettingsForm& f) { f.endVolumeDrag(0.3); }},
        {.what = "port",
         .ask =
             [](SettingsForm& f) {
                 // The port is the exception among these cases: typing it stores nothing until
                 // save() is called.
                 f.setPortText(u"47000"_s);
                 f.save();
             }},
    };
    for (const bool spanish : {false, true}) {
        for (const StoreFailureCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (spanish ? " es" : " en"));
            ScreenServices s;
            s.configure();
            // Read after configure(), which needs a writable folder, and before the folder is
            // blocked.
            const QByteArray before = fileOf(*s.settings);
            // A folder where the atomic write's temporary file cannot be made.
            ASSERT_TRUE(QDir(s.dir.path()).mkdir(u"settings.json.tmp"_s));
            Form f(s);
            f.form.setStrings(Strings(spanish));
            QSignalSpy failed(&f.form, &SettingsForm::saveFailed);
            c.ask(f.form);
            ASSERT_TRUE(!failed.isEmpty() || failed.wait(3000));
            // The signal's first argument is the message. Only its beginning is compared, as the
            // rest gives the reason.
            const QString text = failed.first().first().toString();
            EXPECT_TRUE(text.startsWith(spanish ? u"No se guardó el cambio: "_s
                                                : u"The change was not saved: "_s))
                << text.toStdString();
            EXPECT_EQ(fileOf(*s.settings), before);
            // The drill case asked for true, so this shows that the value in memory does not run
            // ahead of the file.
            EXPECT_FALSE(s.settings->drill());
        }
    }
}
