/*
 * Compares the user-visible health wording, in English and Spanish, with fixed strings. The
 * check() helper builds a HealthCheck directly, so the texts are tested without the rules that
 * normally derive states. The table covers single checks and their advice, a second test covers
 * the one-line summary of a list, and a third covers the line about the last self-test. In all of
 * these functions the final bool picks the language: false for English, true for Spanish.
 */
#include "health/health_texts.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Hides the like-named member of TextCase nowhere: inside that struct the name is the field, while
// in the table below it is this function.
HealthCheck check(HealthId id, HealthState state, HealthCause cause = HealthCause::none) {
    // Every check gets the port and the holder, whether or not its text uses them. The port fault
    // without the portHolder cause must therefore word itself by the cause and not by the presence
    // of a holder name.
    return HealthCheck{id, state, cause, 47474, QStringLiteral("nc")};
}

struct TextCase {
    HealthCheck check;
    const char* english;
    const char* spanish;
};

// A row is chosen by id, state and cause together. A sound warning, for example, reads differently
// for muted and for zeroVolume, and a soundFile fault differently for missing and wrongLength. New
// combinations need a row here, since the test sees only what the table lists.
const TextCase kTexts[] = {
    {check(HealthId::port, HealthState::ok), "The alarm port 47474 is open",
     "El puerto de alarmas 47474 está abierto"},
    {check(HealthId::port, HealthState::fault, HealthCause::portHolder),
     "Another program (nc) holds port 47474: alarms from other computers cannot arrive",
     "Otro programa (nc) ocupa el puerto 47474: no llegan alarmas de otros equipos"},
    {check(HealthId::port, HealthState::fault),
     "Port 47474 could not be opened: alarms from other computers cannot arrive",
     "No se pudo abrir el puerto 47474: no llegan alarmas de otros equipos"},
    {check(HealthId::network, HealthState::ok), "Connected to a network", "Conectado a una red"},
    {check(HealthId::network, HealthState::fault),
     "No network: the alarm reaches no other computer",
     "Sin red: la alarma no llega a ningún equipo"},
    {check(HealthId::heard, HealthState::ok), "Other computers heard", "Se oye a otros equipos"},
    {check(HealthId::heard, HealthState::warning), "No other computer heard yet",
     "Aún no se oye a ningún otro equipo"},
    {check(HealthId::sound, HealthState::none), "This device has no speaker",
     "Este equipo no tiene altavoz"},
    {check(HealthId::sound, HealthState::ok), "Sound output ready", "Salida de sonido lista"},
    {check(HealthId::sound, HealthState::warning, HealthCause::muted),
     "The speaker is muted (the alarm unmutes it)",
     "El altavoz está silenciado (la alarma lo activa)"},
    {check(HealthId::sound, HealthState::warning, HealthCause::zeroVolume),
     "The speaker volume is at zero (the alarm raises it)",
     "El volumen del altavoz está a cero (la alarma lo sube)"},
    {check(HealthId::sound, HealthState::fault, HealthCause::missing),
     "No sound output: the alarm will be silent here",
     "No hay salida de sonido: aquí la alarma no sonará"},
    {check(HealthId::soundFile, HealthState::ok), "Alarm sound ready", "Sonido de alarma listo"},
    {check(HealthId::soundFile, HealthState::fault, HealthCause::missing),
     "The alarm sound file is missing", "Falta el archivo del sonido de alarma"},
    {check(HealthId::soundFile, HealthState::fault, HealthCause::wrongLength),
     "The alarm sound file is damaged", "El archivo del sonido de alarma está dañado"},
    {check(HealthId::relay, HealthState::none), "No relay", "Sin servidor de enlace"},
    {check(HealthId::relay, HealthState::ok), "The relay answers",
     "El servidor de enlace responde"},
    {check(HealthId::relay, HealthState::warning), "The relay has not answered for 2 minutes",
     "El servidor de enlace no responde desde hace 2 minutos"},
    {check(HealthId::clock, HealthState::ok), "The clock is right", "El reloj está en hora"},
    {check(HealthId::clock, HealthState::warning), "This computer's clock differs from the others'",
     "El reloj de este equipo no coincide con el de los demás"},
    {check(HealthId::autostart, HealthState::none), "Started by the system",
     "Lo inicia el sistema"},
    {check(HealthId::autostart, HealthState::ok), "Starts with the computer",
     "Se inicia con el equipo"},
    {check(HealthId::autostart, HealthState::warning),
     "Does not start with the computer: after a restart it is not in the mesh",
     "No se inicia con el equipo: tras reiniciar no estará en la red de alarmas"},
};

} // namespace

TEST(HealthTexts, EveryStateHasItsTextInBothLanguages) {
    for (const TextCase& c : kTexts) {
        // The expected strings hold accented letters, so they are decoded as UTF-8 before
        // comparing.
        EXPECT_EQ(healthText(c.check, false), QString::fromUtf8(c.english));
        EXPECT_EQ(healthText(c.check, true), QString::fromUtf8(c.spanish));
        // Advice exactly where something needs doing, and never the same in both languages.
        const bool needsDoing =
            c.check.state == HealthState::warning || c.check.state == HealthState::fault;
        // Comparing two booleans tests both directions at once: a warning or fault without advice
        // fails, and so does an ok or none that carries some.
        EXPECT_EQ(!healthAdvice(c.check, false).isEmpty(), needsDoing) << c.english;
        EXPECT_EQ(!healthAdvice(c.check, true).isEmpty(), needsDoing) << c.english;
        // Without this condition the states ok and none would fail, because their advice is empty
        // in both languages and so equal.
        if (needsDoing) {
            EXPECT_NE(healthAdvice(c.check, false), healthAdvice(c.check, true)) << c.english;
        }
    }
}

TEST(HealthTexts, TheSummaryIsTheAllClearOrTheFirstWorst) {
    // The sound check with state none is there on purpose: a check that does not apply must not
    // prevent the all-clear.
    QList<HealthCheck> checks{check(HealthId::port, HealthState::ok),
                              check(HealthId::sound, HealthState::none),
                              check(HealthId::autostart, HealthState::ok)};
    EXPECT_EQ(healthSummary(checks, false), QStringLiteral("This computer can sound alarms"));
    EXPECT_EQ(healthSummary(checks, true), QStringLiteral("Este equipo puede dar la alarma"));
    // One warning is enough to replace the all-clear, and the summary is then exactly that check's
    // own text.
    checks[2] = check(HealthId::autostart, HealthState::warning);
    EXPECT_EQ(
        healthSummary(checks, false),
        QStringLiteral("Does not start with the computer: after a restart it is not in the mesh"));
    // The fault is worse than the autostart warning and also stands before it, so its text takes
    // over. It has no cause, hence the wording without the holder's name.
    checks[0] = check(HealthId::port, HealthState::fault);
    EXPECT_EQ(
        healthSummary(checks, true),
        QStringLiteral("No se pudo abrir el puerto 47474: no llegan alarmas de otros equipos"));
}

TEST(HealthTexts, TheSelfTestLineSaysWhatWorked) {
    // Built in local time, so the expected 10:42 does not depend on the time zone of the machine
    // running the test.
    const QDateTime at = QDateTime(QDate(2027, 1, 5), QTime(10, 42), Qt::LocalTime);
    struct Line {
        bool sound, screen, restored;
        const char* english;
        const char* spanish;
    };
    // The first four rows run through the combinations of sound and screen with everything
    // restored; when both fail, one joint phrase is used instead of two. The last row has both
    // working but restored false, which must still be reported and not hidden behind the OK text.
    const Line lines[] = {
        {true, true, true, "Last tested 2027-01-05 10:42: sound and screen OK",
         "Última prueba 2027-01-05 10:42: sonido y pantalla correctos"},
        {false, true, true, "Last tested 2027-01-05 10:42: no sound",
         "Última prueba 2027-01-05 10:42: sin sonido"},
        {true, false, true, "Last tested 2027-01-05 10:42: the screen was not taken over",
         "Última prueba 2027-01-05 10:42: la pantalla no se tomó"},
        {false, false, true, "Last tested 2027-01-05 10:42: no sound and no screen",
         "Última prueba 2027-01-05 10:42: sin sonido ni pantalla"},
        {true, true, false,
         "Last tested 2027-01-05 10:42: the volume or the window was not given back",
         "Última prueba 2027-01-05 10:42: el volumen o la ventana no se devolvieron"},
    };
    for (const Line& l : lines) {
        // The three flags are all plain bools passed by position, so swapping two of them would
        // compile; the rows where sound and screen differ would catch that for those two.
        EXPECT_EQ(selfTestLine(at, l.sound, l.screen, l.restored, false),
                  QString::fromUtf8(l.english));
        EXPECT_EQ(selfTestLine(at, l.sound, l.screen, l.restored, true),
                  QString::fromUtf8(l.spanish));
    }
}
