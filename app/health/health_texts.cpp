/*
 * Puts the check results and the self-test into words, in Spanish or English as one flag says.
 * healthText picks a sentence from a check's id, state and cause, with helpers for the checks that
 * have several causes; healthAdvice adds what the user can do about a problem. healthSummary
 * shortens a whole list to the sentence of its worst check. The functions keep no state, so a
 * screen can call them again whenever the checks or the language change.
 */
#include "health/health_texts.h"

namespace velmora {

namespace {

using namespace Qt::Literals::StringLiterals;

// Both texts are complete before the choice is made, so any port or program name has to be put
// into each of them.
QString pick(bool spanish, const QString& es, const QString& en) {
    return spanish ? es : en;
}

// Port 5000 held by a program called demo reads "Another program (demo) holds port 5000" and then
// the consequence. The holder is used only with the portHolder cause, since it is empty otherwise.
QString portText(const HealthCheck& c, bool es) {
    // QString::number adds no group separators, so 45000 stays "45000" in both languages.
    const QString port = QString::number(c.port);
    if (c.state == HealthState::ok)
        return pick(es, u"El puerto de alarmas "_s + port + u" está abierto"_s,
                    u"The alarm port "_s + port + u" is open"_s);
    if (c.cause == HealthCause::portHolder)
        return pick(es,
                    u"Otro programa ("_s + c.holder + u") ocupa el puerto "_s + port +
                        u": no llegan alarmas de otros equipos"_s,
                    u"Another program ("_s + c.holder + u") holds port "_s + port +
                        u": alarms from other computers cannot arrive"_s);
    // What is left is a port that is not open and whose holder is not known.
    return pick(
        es, u"No se pudo abrir el puerto "_s + port + u": no llegan alarmas de otros equipos"_s,
        u"Port "_s + port + u" could not be opened: alarms from other computers cannot arrive"_s);
}

// States are tested before causes, because none and ok carry no cause. Muted and zero volume
// promise that the alarm overrides them; the last sentence, for a missing output, cannot.
QString soundText(const HealthCheck& c, bool es) {
    if (c.state == HealthState::none)
        return pick(es, u"Este equipo no tiene altavoz"_s, u"This device has no speaker"_s);
    if (c.state == HealthState::ok)
        return pick(es, u"Salida de sonido lista"_s, u"Sound output ready"_s);
    if (c.cause == HealthCause::muted)
        return pick(es, u"El altavoz está silenciado (la alarma lo activa)"_s,
                    u"The speaker is muted (the alarm unmutes it)"_s);
    if (c.cause == HealthCause::zeroVolume)
        return pick(es, u"El volumen del altavoz está a cero (la alarma lo sube)"_s,
                    u"The speaker volume is at zero (the alarm raises it)"_s);
    return pick(es, u"No hay salida de sonido: aquí la alarma no sonará"_s,
                u"No sound output: the alarm will be silent here"_s);
}

QString soundFileText(const HealthCheck& c, bool es) {
    if (c.state == HealthState::ok)
        return pick(es, u"Sonido de alarma listo"_s, u"Alarm sound ready"_s);
    if (c.cause == HealthCause::wrongLength)
        return pick(es, u"El archivo del sonido de alarma está dañado"_s,
                    u"The alarm sound file is damaged"_s);
    // Every cause other than a wrong length reads as a missing file, in line with soundFileCheck.
    return pick(es, u"Falta el archivo del sonido de alarma"_s,
                u"The alarm sound file is missing"_s);
}

} // namespace

QString healthText(const HealthCheck& c, bool es) {
    // For checks with just two outcomes this flag is enough: whatever is not ok gets the problem
    // sentence. Relay and autostart look for none first, since for them it is a normal situation
    // with its own text.
    const bool ok = c.state == HealthState::ok;
    switch (c.id) {
    case HealthId::port:
        return portText(c, es);
    case HealthId::network:
        return ok ? pick(es, u"Conectado a una red"_s, u"Connected to a network"_s)
                  : pick(es, u"Sin red: la alarma no llega a ningún equipo"_s,
                         u"No network: the alarm reaches no other computer"_s);
    case HealthId::heard:
        return ok ? pick(es, u"Se oye a otros equipos"_s, u"Other computers heard"_s)
                  : pick(es, u"Aún no se oye a ningún otro equipo"_s,
                         u"No other computer heard yet"_s);
    case HealthId::sound:
        return soundText(c, es);
    case HealthId::soundFile:
        return soundFileText(c, es);
    case HealthId::relay:
        if (c.state == HealthState::none)
            return pick(es, u"Sin servidor de enlace"_s, u"No relay"_s);
        // The 2 minutes are written out in both languages and match kHeardWithinMs in
        // health_check.cpp; a new span there needs new sentences here.
        return ok ? pick(es, u"El servidor de enlace responde"_s, u"The relay answers"_s)
                  : pick(es, u"El servidor de enlace no responde desde hace 2 minutos"_s,
                         u"The relay has not answered for 2 minutes"_s);
    case HealthId::clock:
        return ok ? pick(es, u"El reloj está en hora"_s, u"The clock is right"_s)
                  : pick(es, u"El reloj de este equipo no coincide con el de los demás"_s,
                         u"This computer's clock differs from the others'"_s);
    case HealthId::autostart:
        if (c.state == HealthState::none)
            return pick(es, u"Lo inicia el sistema"_s, u"Started by the system"_s);
        return ok ? pick(es, u"Se inicia con el equipo"_s, u"Starts with the computer"_s)
                  : pick(
                        es,
                        u"No se inicia con el equipo: tras reiniciar no estará en la red de alarmas"_s,
                        u"Does not start with the computer: after a restart it is not in the mesh"_s);
    }
    // Reached only by an id outside the enum, which gives an empty text. A new HealthId needs a
    // case here and in healthAdvice.
    return {};
}

QString healthAdvice(const HealthCheck& c, bool es) {
    // Checks that are ok or do not apply have no advice, so the cases below can take a problem for
    // granted. Callers can use the empty string as the sign to show no advice.
    if (c.state != HealthState::warning && c.state != HealthState::fault)
        return {};
    switch (c.id) {
    case HealthId::port:
        // The same advice serves a known and an unknown holder, so it does not repeat the
        // program's name.
        return pick(
            es,
            u"Cierre el otro programa o elija otro puerto en Avanzado (todos los equipos del centro usan el mismo)."_s,
            u"Close the other program or choose another port under Advanced (every computer of the facility uses the same one)."_s);
    case HealthId::network:
        return pick(es, u"Conecte este equipo a la red del centro (cable o Wi-Fi)."_s,
                    u"Connect this computer to the facility's network (cable or Wi-Fi)."_s);
    case HealthId::heard:
        return pick(
            es,
            u"Compruebe que los demás equipos están encendidos, en la misma red y con el mismo código de centro."_s,
            u"Check that the other computers are on, on the same network and in the same facility."_s);
    case HealthId::sound:
        // A fault here means there is no output to play on. The warnings, muted and zero volume,
        // share the advice below.
        if (c.state == HealthState::fault)
            return pick(es, u"Conecte altavoces o auriculares y elija una salida de sonido."_s,
                        u"Connect speakers or headphones and choose a sound output."_s);
        return pick(
            es,
            u"Suba el volumen en los ajustes de sonido del sistema para oír también otros avisos."_s,
            u"Turn the volume up in the system's sound settings so other sounds are heard too."_s);
    case HealthId::soundFile:
        // Fits what HealthMonitor does: each run that finds the file missing or of the wrong
        // length tries one repair, so a fault that stays means the repairs did not help.
        return pick(
            es,
            u"Se vuelve a escribir; si persiste, compruebe que la carpeta de datos admite escritura."_s,
            u"It is being written again; if this stays, check that the data folder can be written."_s);
    case HealthId::relay:
        return pick(
            es,
            u"Los teléfonos y otras sedes pueden no recibir alarmas: compruebe la conexión a internet o el cortafuegos."_s,
            u"Phones and remote sites may miss alarms: check the internet connection or the firewall."_s);
    case HealthId::clock:
        return pick(es, u"Ponga la fecha y la hora en automático."_s,
                    u"Set the date and time to automatic."_s);
    case HealthId::autostart:
        return pick(es, u"Active «Iniciar con el equipo» en los ajustes."_s,
                    u"Turn on starting with the computer in the settings."_s);
    }
    return {};
}

QString healthSummary(const QList<HealthCheck>& checks, bool es) {
    // With the network at fault and the clock at warning, the summary is the network sentence. An
    // empty list has no worst check either and gets the same closing line as a list where all is
    // ok.
    if (const auto worst = worstCheck(checks))
        return healthText(*worst, es);
    return pick(es, u"Este equipo puede dar la alarma"_s, u"This computer can sound alarms"_s);
}

QString healthTitle(bool es) {
    return pick(es, u"Comprobaciones de este equipo"_s, u"This computer's checks"_s);
}

QString selfTestButton(bool es) {
    return pick(es, u"Probar este equipo"_s, u"Test this computer"_s);
}

QString selfTestBanner(bool es) {
    return pick(es, u"PRUEBA: solo este equipo"_s, u"TEST: only this computer"_s);
}

QString selfTestNever(bool es) {
    return pick(es, u"Aún no se ha probado"_s, u"Not tested yet"_s);
}

QString selfTestLine(const QDateTime& at, bool sound, bool screen, bool restored, bool es) {
    // Shown in the computer's local time, whatever zone the stored time has. The pattern is fixed,
    // year first and 24 hours, so it reads the same in both languages.
    const QString when = at.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
    QString result;
    // Only the most important failure is named. A missing sound or screen comes before the
    // restore: with sound true, screen false and restored false, the line says that the screen was
    // not taken over and leaves out the rest. The final else is therefore reached only when sound
    // and screen both worked and the restore alone failed.
    if (sound && screen && restored)
        result = pick(es, u"sonido y pantalla correctos"_s, u"sound and screen OK"_s);
    else if (!sound && !screen)
        result = pick(es, u"sin sonido ni pantalla"_s, u"no sound and no screen"_s);
    else if (!sound)
        result = pick(es, u"sin sonido"_s, u"no sound"_s);
    else if (!screen)
        result = pick(es, u"la pantalla no se tomó"_s, u"the screen was not taken over"_s);
    else
        result = pick(es, u"el volumen o la ventana no se devolvieron"_s,
                      u"the volume or the window was not given back"_s);
    // The parts join as label, time, colon and result, so the result texts start in lower case and
    // have no full stop.
    return pick(es, u"Última prueba "_s, u"Last tested "_s) + when + u": "_s + result;
}

} // namespace velmora
