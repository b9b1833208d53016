/*
 * Checks the Spanish and English texts of the interface: how the language is chosen, texts built
 * from arguments, names of sounds and moods, and fixed texts. Two shared constants, one for each
 * language, are made before the tests run and are only read. Most checks are tables fed to
 * parameterised tests, which compare both languages with written-out texts. The fixed texts get a
 * few spot checks, and a sweep over the meta-object then tests the form of all of them, including
 * those no table lists.
 */
#include "settings/strings.h"

#include <velmora/build_config.h>

#include <QMetaProperty>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for texts with accents and symbols.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace velmora {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Built during start-up, before any test. The tables below don't use these objects while they are
// being filled; each row receives a Strings when its test runs.
const Strings kEs = Strings::forLanguage(u"es"_s);
const Strings kEn = Strings::forLanguage(u"en"_s);

// --- Choosing the language ---------------------------------------------------------------

struct LanguageCase {
    QString code;
    bool spanish;
};

class ForLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Checks the flag and one visible text, so an object that reports one language and speaks the
// other would fail.
TEST_P(ForLanguage, SpanishOnlyForExactlyEs) {
    const Strings strings = Strings::forLanguage(GetParam().code);
    EXPECT_EQ(strings.spanish(), GetParam().spanish);
    EXPECT_EQ(strings.cancel(), GetParam().spanish ? u"CANCELAR"_s : u"CANCEL"_s);
}

// The code is matched exactly. An empty code, capitals, a region suffix or a leading blank all
// lead to English, so a caller holding a locale name such as es_ES must cut it down to es first.
INSTANTIATE_TEST_SUITE_P(
    Codes, ForLanguage,
    ::testing::Values(LanguageCase{u"es"_s, true}, LanguageCase{u"en"_s, false},
                      LanguageCase{QString(), false}, LanguageCase{u"ES"_s, false},
                      LanguageCase{u"es-MX"_s, false}, LanguageCase{u"es_ES"_s, false},
                      LanguageCase{u" es"_s, false}));

TEST(Strings, SameFlagMeansSameTexts) {
    EXPECT_EQ(Strings(), kEn);
    EXPECT_EQ(Strings(true), kEs);
    // Without this line, a comparison that always said yes would pass the two checks above.
    EXPECT_FALSE(kEs == kEn);
    EXPECT_EQ(Strings().historyTitle(), u"Alarm history"_s);
}

// --- Formatted texts: one table per method, both languages --------------------------------

struct FormattedCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and must be unique within its table.
    const char* label;
    // Wraps the method together with its arguments, so that methods with quite different
    // parameters fit the same table.
    std::function<QString(const Strings&)> call;
    QString es;
    QString en;
};

class Formatted : public ::testing::TestWithParam<FormattedCase> {};

TEST_P(Formatted, BothLanguages) {
    EXPECT_EQ(GetParam().call(kEs), GetParam().es);
    EXPECT_EQ(GetParam().call(kEn), GetParam().en);
}

// GoogleTest calls this for each row. The row "Empty" of the first table runs as
// From/Formatted.BothLanguages/Empty, which can be used to run that row alone.
std::string caseName(const ::testing::TestParamInfo<FormattedCase>& info) {
    return info.param.label;
}

// All tables share the one test above, so each needs a suite name of its own. The closing
// semicolon is left to the place of use.
#define VELMORA_FORMATTED(suite, cases)                                                            \
    INSTANTIATE_TEST_SUITE_P(suite, Formatted, ::testing::ValuesIn(cases), caseName)

// With an empty name the blank after the word stays: the method joins the parts and does not trim.
const std::vector<FormattedCase> kFrom = {
    {"Name", [](const Strings& s) { return s.from(u"Ana"_s); }, u"de Ana"_s, u"from Ana"_s},
    {"Empty", [](const Strings& s) { return s.from(QString()); }, u"de "_s, u"from "_s},
};
VELMORA_FORMATTED(From, kFrom);

// The flag changes only the leading word; the place follows the colon as it was given.
const std::vector<FormattedCase> kAlarmNotifTitle = {
    {"Alarm", [](const Strings& s) { return s.alarmNotifTitle(u"Salón 12"_s, false); },
     u"ALARMA: Salón 12"_s, u"ALARM: Salón 12"_s},
    {"Drill", [](const Strings& s) { return s.alarmNotifTitle(u"Patio"_s, true); },
     u"SIMULACRO: Patio"_s, u"DRILL: Patio"_s},
};
VELMORA_FORMATTED(AlarmNotifTitle, kAlarmNotifTitle);

// Both arguments are strings, so swapping them would still compile. Using a place and a name that
// differ pins the order.
const std::vector<FormattedCase> kAlsoActive = {
    {"PlaceAndName", [](const Strings& s) { return s.alsoActive(u"Patio"_s, u"PC 2"_s); },
     u"También activa: Patio (PC 2)"_s, u"Also active: Patio (PC 2)"_s},
};
VELMORA_FORMATTED(AlsoActive, kAlsoActive);

// The lambda runs long after this function has returned, so it captures the elapsed time by value.
// The clock text is the same in all rows, as only the elapsed part varies.
FormattedCase sinceCase(const char* label, std::chrono::milliseconds elapsed, const char16_t* es,
                        const char16_t* en) {
    return {label, [elapsed](const Strings& s) { return s.since(u"09:05:07"_s, elapsed); },
            QString::fromUtf16(es), QString::fromUtf16(en)};
}

// Milliseconds are cut off, never rounded up: 59,999 ms reads 59 s, and 119,999 ms is 119 s, so 1
// min 59 s. Minutes appear from 60 s on and never turn into hours, so an hour reads 60 min 0 s. A
// negative time, as when a clock was set back, stays in seconds: -65 s is below 60 and is not
// split, and -999 ms is cut to 0.
const std::vector<FormattedCase> kSince = {
    sinceCase("Zero", 0ms, u"desde las 09:05:07 · hace 0 s", u"since 09:05:07 · 0 s ago"),
    sinceCase("Sec59", 59s, u"desde las 09:05:07 · hace 59 s", u"since 09:05:07 · 59 s ago"),
    sinceCase("JustUnderAMinute", 59999ms, u"desde las 09:05:07 · hace 59 s",
              u"since 09:05:07 · 59 s ago"),
    sinceCase("Sec60", 60s, u"desde las 09:05:07 · hace 1 min 0 s",
              u"since 09:05:07 · 1 min 0 s ago"),
    sinceCase("Sec125", 125s, u"desde las 09:05:07 · hace 2 min 5 s",
              u"since 09:05:07 · 2 min 5 s ago"),
    sinceCase("JustUnderTwoMinutes", 119999ms, u"desde las 09:05:07 · hace 1 min 59 s",
              u"since 09:05:07 · 1 min 59 s ago"),
    sinceCase("AnHour", 1h, u"desde las 09:05:07 · hace 60 min 0 s",
              u"since 09:05:07 · 60 min 0 s ago"),
    sinceCase("Minus5", -5s, u"desde las 09:05:07 · hace -5 s", u"since 09:05:07 · -5 s ago"),
    sinceCase("MinusUnderASecond", -999ms, u"desde las 09:05:07 · hace 0 s",
              u"since 09:05:07 · 0 s ago"),
    sinceCase("MinusOverAMinute", -65s, u"desde las 09:05:07 · hace -65 s",
              u"since 09:05:07 · -65 s ago"),
};
VELMORA_FORMATTED(Since, kSince);

// The noun stays plural for every total, and 0 of 0 is an ordinary text rather than a special
// case.
const std::vector<FormattedCase> kReceivedBy = {
    {"OneOfOne", [](const Strings& s) { return s.receivedBy(1, 1); },
     u"Recibida en 1 de 1 equipos"_s, u"Received by 1 of 1 devices"_s},
    {"TwoOfFive", [](const Strings& s) { return s.receivedBy(2, 5); },
     u"Recibida en 2 de 5 equipos"_s, u"Received by 2 of 5 devices"_s},
    {"NoneOfNone", [](const Strings& s) { return s.receivedBy(0, 0); },
     u"Recibida en 0 de 0 equipos"_s, u"Received by 0 of 0 devices"_s},
};
VELMORA_FORMATTED(ReceivedBy, kReceivedBy);

// Takes the name first and the time second, the reverse of historyCleared further down. Both are
// strings, so the compiler would not notice a mix-up.
const std::vector<FormattedCase> kClearedByAt = {
    {"Named", [](const Strings& s) { return s.clearedByAt(u"Recepción"_s, u"09:05"_s); },
     u"Apagada por Recepción a las 09:05"_s, u"Cleared by Recepción at 09:05"_s},
};
VELMORA_FORMATTED(ClearedByAt, kClearedByAt);

// Both counts are captured by value, since the row outlives this call.
FormattedCase networkCase(const char* label, int lan, int remote, const char16_t* es,
                          const char16_t* en) {
    return {label, [lan, remote](const Strings& s) { return s.network(lan, remote); },
            QString::fromUtf16(es), QString::fromUtf16(en)};
}

// Covers the four outcomes: nobody, this network only, internet only, and both. A count of -1 on
// this network is treated like none. Where only one kind is present, the noun follows the number,
// 1 device but 2 devices; the text for both avoids the noun, so it needs no singular form.
const std::vector<FormattedCase> kNetwork = {
    networkCase("Nobody", 0, 0,
                u"No se encontraron otros equipos. Una alarma desde aquí podría no llegar a nadie.",
                u"No other devices found. An alarm from here may reach nobody."),
    networkCase("NegativeLan", -1, 0,
                u"No se encontraron otros equipos. Una alarma desde aquí podría no llegar a nadie.",
                u"No other devices found. An alarm from here may reach nobody."),
    networkCase("OneOnLan", 1, 0, u"Conectado · 1 equipo en línea", u"Connected · 1 device online"),
    networkCase("TwoOnLan", 2, 0, u"Conectado · 2 equipos en línea",
                u"Connected · 2 devices online"),
    networkCase("OneRemoteOnly", 0, 1,
                u"Ningún equipo en esta red Wi-Fi. Las alarmas salen por internet a 1 equipo.",
                u"No devices on this Wi-Fi. Alarms go out by internet to 1 device."),
    networkCase("ThreeRemoteOnly", 0, 3,
                u"Ningún equipo en esta red Wi-Fi. Las alarmas salen por internet a 3 equipos.",
                u"No devices on this Wi-Fi. Alarms go out by internet to 3 devices."),
    networkCase("Both", 3, 2, u"Conectado · 3 en esta red Wi-Fi, 2 por internet",
                u"Connected · 3 on this Wi-Fi, 2 by internet"),
    networkCase("BothOne", 1, 1, u"Conectado · 1 en esta red Wi-Fi, 1 por internet",
                u"Connected · 1 on this Wi-Fi, 1 by internet"),
};
VELMORA_FORMATTED(Network, kNetwork);

// Only exactly 1 takes the singular; 0 goes with the plural in both languages.
const std::vector<FormattedCase> kConnected = {
    {"Zero", [](const Strings& s) { return s.connected(0); }, u"Conectado · 0 equipos en línea"_s,
     u"Connected · 0 devices online"_s},
    {"One", [](const Strings& s) { return s.connected(1); }, u"Conectado · 1 equipo en línea"_s,
     u"Connected · 1 device online"_s},
    {"Twelve", [](const Strings& s) { return s.connected(12); },
     u"Conectado · 12 equipos en línea"_s, u"Connected · 12 devices online"_s},
};
VELMORA_FORMATTED(Connected, kConnected);

const std::vector<FormattedCase> kRemoteQuiet = {
    {"TwoDays", [](const Strings& s) { return s.remoteQuiet(2); },
     u"recibe una notificación · visto hace 2 días"_s,
     u"gets a notification · last seen 2 days ago"_s},
    {"OneDayStillPlural", [](const Strings& s) { return s.remoteQuiet(1); },
     u"recibe una notificación · visto hace 1 días"_s,
     u"gets a notification · last seen 1 days ago"_s},
};
VELMORA_FORMATTED(RemoteQuiet, kRemoteQuiet);

// Numbers are written without a thousands separator, so 1000 must not become 1,000 or 1.000. The
// method formats whatever it is given, -1 included; whether a port is valid is not decided here.
const std::vector<FormattedCase> kPortSummary = {
    {"Default", [](const Strings& s) { return s.portSummary(47474); }, u"Puerto 47474"_s,
     u"Port 47474"_s},
    {"NoGrouping", [](const Strings& s) { return s.portSummary(1000); }, u"Puerto 1000"_s,
     u"Port 1000"_s},
    {"Negative", [](const Strings& s) { return s.portSummary(-1); }, u"Puerto -1"_s, u"Port -1"_s},
};
VELMORA_FORMATTED(PortSummary, kPortSummary);

// The volume is a whole percentage, not a fraction. The sound's name is inserted as given: the
// Spanish text with "Pulse" shows that it is not translated here, so the caller passes a name
// already in the right language.
const std::vector<FormattedCase> kSoundSummary = {
    {"Plain", [](const Strings& s) { return s.soundSummary(u"Pulso"_s, 60, false); },
     u"Pulso al 60%"_s, u"Pulso at 60%"_s},
    {"Drill", [](const Strings& s) { return s.soundSummary(u"Pulse"_s, 60, true); },
     u"Pulse al 60%, modo simulacro"_s, u"Pulse at 60%, drill mode on"_s},
    {"Silent", [](const Strings& s) { return s.soundSummary(u"Harp"_s, 0, false); },
     u"Harp al 0%"_s, u"Harp at 0%"_s},
};
VELMORA_FORMATTED(SoundSummary, kSoundSummary);

// The code is shown with the blanks it came with; the method neither groups it nor checks it.
const std::vector<FormattedCase> kFacilityJoinAskBody = {
    {"Code", [](const Strings& s) { return s.facilityJoinAskBody(u"K7QM 3XWP 9D2F"_s); },
     u"Este equipo usará el código K7QM 3XWP 9D2F y dejará de escuchar a los equipos que usen "
     u"otro."_s,
     u"This device will use the code K7QM 3XWP 9D2F and will stop hearing devices that use "
     u"another."_s},
};
VELMORA_FORMATTED(FacilityJoinAskBody, kFacilityJoinAskBody);

// The text has no noun after the number, so one form serves every count.
const std::vector<FormattedCase> kHistoryAcks = {
    {"One", [](const Strings& s) { return s.historyAcks(1); }, u"sonó en 1"_s, u"sounded on 1"_s},
    {"Seven", [](const Strings& s) { return s.historyAcks(7); }, u"sonó en 7"_s, u"sounded on 7"_s},
};
VELMORA_FORMATTED(HistoryAcks, kHistoryAcks);

const std::vector<FormattedCase> kHistoryCleared = {
    {"ClockAndName", [](const Strings& s) { return s.historyCleared(u"14:05"_s, u"Recepción"_s); },
     u"apagada 14:05 por Recepción"_s, u"cleared 14:05 by Recepción"_s},
};
VELMORA_FORMATTED(HistoryCleared, kHistoryCleared);

// Covers both ends of the range and a value between. The dots are the single ellipsis character,
// not three full stops.
const std::vector<FormattedCase> kUpdateDownloading = {
    {"Start", [](const Strings& s) { return s.updateDownloading(0); }, u"Descargando… 0%"_s,
     u"Downloading… 0%"_s},
    {"Half", [](const Strings& s) { return s.updateDownloading(42); }, u"Descargando… 42%"_s,
     u"Downloading… 42%"_s},
    {"Done", [](const Strings& s) { return s.updateDownloading(100); }, u"Descargando… 100%"_s,
     u"Downloading… 100%"_s},
};
VELMORA_FORMATTED(UpdateDownloading, kUpdateDownloading);

// The size is a whole number of megabytes, worked out by the caller.
const std::vector<FormattedCase> kUpdateBody = {
    {"VersionAndSize", [](const Strings& s) { return s.updateBody(u"1.0.2"_s, 38); },
     u"La versión 1.0.2 está lista (38 MB). La app se cierra un momento y se vuelve a abrir "
     u"sola."_s,
     u"Version 1.0.2 is ready (38 MB). The app closes for a moment and opens again by itself."_s},
};
VELMORA_FORMATTED(UpdateBody, kUpdateBody);

// --- Sounds and moods ---------------------------------------------------------------------

SoundEntry handMade(const char16_t* id, const char16_t* displayName) {
    // Fills in just the id and the display name, the two members soundName is tested on; the third
    // stays empty and the mood is an arbitrary one.
    return SoundEntry{
        QString::fromUtf16(id), QString::fromUtf16(displayName), {}, SoundMood::steady};
}

// The display name is the English name, so English returns it unchanged while Spanish looks up the
// id.
TEST(SoundName, SpanishByIdEnglishByDisplayName) {
    const SoundEntry triple = handMade(u"triple", u"Soft triple beep");
    EXPECT_EQ(kEs.soundName(triple), u"Triple pitido suave"_s);
    EXPECT_EQ(kEn.soundName(triple), u"Soft triple beep"_s);

    // The Spanish name follows the id, whatever the English name says.
    const SoundEntry renamed = handMade(u"windchimes", u"Chimes in the wind");
    EXPECT_EQ(kEs.soundName(renamed), u"Móvil de viento"_s);
    EXPECT_EQ(kEn.soundName(renamed), u"Chimes in the wind"_s);
}

// Ids are matched exactly: an unknown or empty id, capitals and a trailing blank all miss. The
// display name is then used, so a sound always has something to show.
TEST(SoundName, SpanishFallsBackToDisplayName) {
    for (const SoundEntry& sound :
         {handMade(u"nosuch", u"Mystery tone"), handMade(u"", u"Nameless"),
          handMade(u"YELP", u"Yelp siren"), handMade(u"yelp ", u"Yelp siren")}) {
        EXPECT_EQ(kEs.soundName(sound), sound.displayName) << sound.id.toStdString();
        EXPECT_EQ(kEn.soundName(sound), sound.displayName) << sound.id.toStdString();
    }
}

TEST(SoundName, EveryBuiltInSoundHasItsOwnSpanishName) {
    // Only these two read the same in both languages.
    const QStringList sameInSpanish = {u"marimba"_s, u"kalimba"_s};
    QStringList spanishNames;
    for (const SoundEntry& sound : soundCatalogue()) {
        SCOPED_TRACE(sound.id.toStdString());
        EXPECT_EQ(kEn.soundName(sound), sound.displayName);
        const QString spanish = kEs.soundName(sound);
        // Works in both directions. A sound outside the short list must have a Spanish name that
        // differs from the English one, so a forgotten translation that falls back to the display
        // name fails here; a sound on the list must read the same.
        EXPECT_EQ(spanish == sound.displayName, sameInSpanish.contains(sound.id));
        // Two sounds with one Spanish name could not be told apart in a list.
        EXPECT_FALSE(spanishNames.contains(spanish));
        spanishNames.append(spanish);
    }
    // Pins the size of the catalogue, and also fails if the loop had nothing to go through. Adding
    // a sound means raising this number and giving it a Spanish name.
    EXPECT_EQ(spanishNames.size(), 20);
}

struct MoodCase {
    SoundMood mood;
    QString labelEs, labelEn, blurbEs, blurbEn;
};

class Mood : public ::testing::TestWithParam<MoodCase> {};

// Label and blurb come from separate methods, so each is checked for the same mood in both
// languages.
TEST_P(Mood, LabelAndBlurb) {
    const MoodCase& c = GetParam();
    EXPECT_EQ(kEs.moodLabel(c.mood), c.labelEs);
    EXPECT_EQ(kEn.moodLabel(c.mood), c.labelEn);
    EXPECT_EQ(kEs.moodBlurb(c.mood), c.blurbEs);
    EXPECT_EQ(kEn.moodBlurb(c.mood), c.blurbEn);
}

INSTANTIATE_TEST_SUITE_P(
    Moods, Mood,
    ::testing::Values(MoodCase{SoundMood::urgent, u"Urgente"_s, u"Urgent"_s,
                               u"Sirenas y pitidos rápidos. Imposible no oírlos."_s,
                               u"Sirens and fast beeps. Impossible to miss."_s},
                      MoodCase{SoundMood::steady, u"Constante"_s, u"Steady"_s,
                               u"Claros y repetidos, sin ser agresivos."_s,
                               u"Clear and repeating, without the harsh edge."_s},
                      MoodCase{SoundMood::calm, u"Tranquilo"_s, u"Calm"_s,
                               u"Suaves y musicales. Se notan sin asustar a nadie."_s,
                               u"Soft and musical. Noticeable without startling anyone."_s}));

// --- Plain texts --------------------------------------------------------------------------

struct PlainCase {
    // A pointer to a const method without arguments, which lets one test call any of the fixed
    // texts. Methods that take arguments belong in the tables above.
    QString (Strings::*text)() const;
    QString es;
    QString en;
};

class Plain : public ::testing::TestWithParam<PlainCase> {};

TEST_P(Plain, BothLanguages) {
    // The brackets around the left part are required, because a call binds more tightly than the
    // member pointer operator.
    EXPECT_EQ((kEs.*GetParam().text)(), GetParam().es);
    EXPECT_EQ((kEn.*GetParam().text)(), GetParam().en);
}

// No naming function is given, so these tests are numbered by position, and a row put in the
// middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(
    SpotChecks, Plain,
    ::testing::Values(
        PlainCase{&Strings::appTitle, u"Velmora"_s, u"Velmora"_s},
        PlainCase{&Strings::alarmButton, u"Quorvik"_s, u"Quorvik"_s},
        PlainCase{&Strings::clear, u"APAGAR"_s, u"CLEAR"_s},
        PlainCase{&Strings::hold1s, u"mantén 1 segundo"_s, u"hold 1 second"_s},
        PlainCase{&Strings::facilityCodeBad,
                  u"Ese no es un código completo: 20 letras y números."_s,
                  u"That is not a whole code: 20 letters and digits."_s},
        PlainCase{&Strings::drillHeadline, u"SIMULACRO"_s, u"DRILL"_s},
        PlainCase{&Strings::drillNotReal, u"no es una alarma real"_s, u"not a real alarm"_s},
        PlainCase{&Strings::offlineMark, u"(sin conexi\u00F3n)"_s, u"(offline)"_s},
        PlainCase{&Strings::historyNoClear, u"este equipo no vio que se apagara"_s,
                  u"no clear seen on this device"_s},
        PlainCase{&Strings::updateNotHere,
                  u"Esta copia está en una carpeta donde la app no puede escribir. Descarga la "
                  u"nueva versión desde la página."_s,
                  u"This copy is in a folder the app cannot write to. Download the new version "
                  u"from the website."_s}));

// Escapes, not literal characters, so a wrong source encoding cannot pass on both sides.
TEST(SpecialCharacters, AreTheRealCodePoints) {
    const QChar middleDot(0x00B7);
    const QChar ellipsis(0x2026);

    EXPECT_EQ(kEn.clearSub(), u"hold 3 s \u00B7 for everyone"_s);
    EXPECT_EQ(kEs.clearSub(), u"mant\u00E9n 3 s \u00B7 para todos"_s);
    EXPECT_EQ(kEs.drillBanner().count(middleDot), 1);
    EXPECT_EQ(kEn.remoteLive().count(middleDot), 1);

    for (const Strings& s : {kEs, kEn}) {
        // Must end in the one character U+2026; the next line rules out three full stops, which
        // look much the same on screen.
        EXPECT_TRUE(s.waiting().endsWith(ellipsis)) << s.waiting().toStdString();
        EXPECT_FALSE(s.waiting().contains(u"..."_s));
        EXPECT_EQ(s.updateDownloading(5).count(ellipsis), 1);
        EXPECT_EQ(s.since(u"10:00:00"_s, 3s).count(middleDot), 1);
    }
    EXPECT_EQ(kEn.waiting(), u"Waiting for other devices on this network\u2026"_s);

    // Spanish questions open with U+00BF. This line checks a whole question, the next one only the
    // first character of another.
    EXPECT_EQ(kEs.facilityRenewAsk(), u"\u00BFCrear un c\u00F3digo nuevo?"_s);
    EXPECT_EQ(kEs.facilityJoinAsk().front(), QChar(0x00BF));
    EXPECT_EQ(kEs.previewNoLocation(), u"D\u00F3nde est\u00E1s"_s);
    EXPECT_EQ(kEs.facilityRenewAskBody().front(), QChar(0x00DA));
    EXPECT_EQ(kEs.updateLater(), u"Despu\u00E9s"_s);
}

// Sweeps every property through the meta-object, the way a screen binding reads it.
TEST(PlainTexts, EveryPropertyIsWellFormedInBothLanguages) {
    const QMetaObject& meta = Strings::staticMetaObject;
    int texts = 0;
    // Starts at the offset so that only properties declared by Strings itself are visited, not
    // inherited ones.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // A constant property has no change signal, so a binding will not notice if its text
        // changes later. The object must therefore keep the same texts for as long as it lives.
        EXPECT_TRUE(property.isConstant()) << property.name();
        EXPECT_FALSE(property.isWritable()) << property.name();
        // Leaves out properties that are not texts, such as the language flag, so they do not
        // count towards the total either.
        if (property.metaType() != QMetaType::fromType<QString>())
            continue;
        ++texts;
        for (const Strings& s : {kEs, kEn}) {
            const QString text = property.readOnGadget(&s).toString();
            // Adds the property and the language to a failure message; without it, a failed check
            // in this loop would not say which text is meant.
            SCOPED_TRACE(std::string(property.name()) + (s.spanish() ? " es" : " en"));
            EXPECT_FALSE(text.isEmpty());
            // Blanks at either end are refused here. Texts with arguments, such as from() with an
            // empty name, are not properties and so are not held to this.
            EXPECT_EQ(text, text.trimmed());
            EXPECT_FALSE(text.contains(u"..."_s));
            EXPECT_FALSE(text.contains(u"  "_s));
            // The middle dot always stands between two blanks.
            for (qsizetype at = text.indexOf(QChar(0x00B7)); at >= 0;
                 at = text.indexOf(QChar(0x00B7), at + 1)) {
                // These two stop the test before the neighbours are read: a dot at the very start
                // or end has no character on one side, and at() must not be given an index outside
                // the text.
                ASSERT_GT(at, 0);
                ASSERT_LT(at + 1, text.size());
                EXPECT_EQ(text.at(at - 1), u' ');
                EXPECT_EQ(text.at(at + 1), u' ');
            }
        }
    }
    // Every plain text is bindable: 101 texts besides the language flag (the port field's error,
    // the set-up guards, the names for screen readers and the administrator's note among them).
    EXPECT_EQ(texts, 101);

    const int muteIndex = meta.indexOfProperty("muteHere");
    // The index is -1 for an unknown name, which must not go on to property(). The lines after it
    // show that reading by name gives the same text as calling the method.
    ASSERT_GE(muteIndex, 0);
    EXPECT_EQ(meta.property(muteIndex).readOnGadget(&kEs).toString(), kEs.muteHere());
    EXPECT_EQ(meta.property(muteIndex).readOnGadget(&kEn).toString(), u"Mute this device"_s);
}

TEST(PlainTexts, PrivacyPageIsSiteHostPlusLanguagePath) {
    const QString es = kEs.privacyPage();
    const QString en = kEn.privacyPage();
    // Both endings are asserted, not just expected, because the next step cuts off a fixed number
    // of characters and relies on them.
    ASSERT_TRUE(es.endsWith(u"/privacidad"_s)) << es.toStdString();
    ASSERT_TRUE(en.endsWith(u"/en/privacy"_s)) << en.toStdString();

    // Removes the last 11 characters, the length of the Spanish path, and leaves the host. The
    // English address is then built from that host, so both languages must point to the same site.
    const QString host = es.chopped(QStringLiteral("/privacidad").size());
    EXPECT_EQ(en, host + u"/en/privacy"_s);
    EXPECT_FALSE(host.isEmpty());
    // A bare host name: no scheme, port or path.
    EXPECT_FALSE(host.contains(u'/'));
    EXPECT_FALSE(host.contains(u':'));
    // Parsing the host as part of a full address must give it back unchanged, which a text that is
    // no valid host name would not do.
    EXPECT_EQ(QUrl(u"https://"_s + host).host(), host);
    // The host has to follow the address set at build time, not a copy of it. The size is passed
    // along with the data, so the conversion does not depend on a closing zero.
    EXPECT_EQ(host, QUrl(QString::fromUtf8(build::kSiteUrl.data(), build::kSiteUrl.size())).host());
}

} // namespace
} // namespace velmora
