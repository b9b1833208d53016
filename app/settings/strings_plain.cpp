/*
 * Supplies the fixed texts of the screens in Spanish or English. Each method hands both versions
 * to _pick(), which reads the instance's language flag and copies the chosen one into a new
 * QString. Nothing is cached or changed, so the methods can be called in any order, and an
 * instance keeps its language until another value is assigned over it. Two methods reach beyond a
 * single fixed text: notSaved() appends a reason from the caller, and noDevices() also serves
 * network() as its answer when no device is counted. The Spanish text must come first in each
 * pair, since both arguments have the same type and a swap would compile.
 */
#include "settings/strings.h"

// The plain texts, one {Spanish, English} pair per property.

namespace velmora {

// Both languages show the same string; it still goes through _pick() so that the method has the
// shape of its neighbours.
QString Strings::appTitle() const {
    return _pick(u"Velmora", u"Velmora");
}
// alarmNotifTitle() holds its own copy of this word pair, so a change of wording has to be made in
// both places.
QString Strings::alarmHeadline() const {
    return _pick(u"ALARMA", u"ALARM");
}
QString Strings::mute() const {
    return _pick(u"Silenciar", u"Mute");
}
// Names the device because muting is local, in contrast to clearSub(), which says that clearing
// acts for everyone.
QString Strings::muteHere() const {
    return _pick(u"Silenciar este equipo", u"Mute this device");
}
QString Strings::clear() const {
    return _pick(u"APAGAR", u"CLEAR");
}
// The three seconds are plain text here and in hold3s(), not taken from a timer. If the hold time
// of the control changes, both texts have to change with it.
QString Strings::clearSub() const {
    return _pick(u"mantén 3 s · para todos", u"hold 3 s · for everyone");
}
QString Strings::alarmSent() const {
    return _pick(u"ALARMA ENVIADA", u"ALARM SENT");
}
QString Strings::drillBanner() const {
    return _pick(u"SIMULACRO · SOLO PRUEBA", u"DRILL · TEST ONLY");
}
QString Strings::cancel() const {
    return _pick(u"CANCELAR", u"CANCEL");
}
QString Strings::hold3s() const {
    return _pick(u"mantén 3 s", u"hold 3 s");
}
QString Strings::notAckedYet() const {
    return _pick(u"Aún sin confirmar", u"Not acknowledged yet");
}
// The same pair is written out again in drillButton(), drillBanner() and alarmNotifTitle(). The
// copies are independent, so renaming a drill means editing each of them.
QString Strings::drillHeadline() const {
    return _pick(u"SIMULACRO", u"DRILL");
}
QString Strings::drillNotReal() const {
    return _pick(u"no es una alarma real", u"not a real alarm");
}
QString Strings::offlineMark() const {
    return _pick(u"(sin conexión)", u"(offline)");
}
// The label is the same string in both languages, so unlike drillButton() it does not change with
// the flag.
QString Strings::alarmButton() const {
    return _pick(u"Quorvik", u"Quorvik");
}
QString Strings::drillButton() const {
    return _pick(u"SIMULACRO", u"DRILL");
}
QString Strings::hold1s() const {
    return _pick(u"mantén 1 segundo", u"hold 1 second");
}
QString Strings::clockWarning() const {
    // Adjacent literals are joined at compile time, so the space at the end of a piece is what
    // keeps two words apart. Only the comma separates Spanish from English: without it the four
    // pieces would become one argument and the call would not compile.
    return _pick(u"Un reloj está mal, en este equipo o en otro. Las alarmas entre ellos no "
                 u"llegarán. Pon la fecha y la hora en automático.",
                 u"A clock is wrong, on this device or another. Alarms between them will not "
                 u"arrive. Set the date and time to automatic.");
}
QString Strings::waiting() const {
    return _pick(u"Esperando otros equipos en esta red…",
                 u"Waiting for other devices on this network…");
}
// network() returns this text unchanged as the full status when lan is below 1 and remote is 0, so
// it has to read as complete sentences with nothing added around it.
QString Strings::noDevices() const {
    return _pick(
        u"No se encontraron otros equipos. Una alarma desde aquí podría no llegar a nadie.",
        u"No other devices found. An alarm from here may reach nobody.");
}
QString Strings::historyTitle() const {
    return _pick(u"Historial de alarmas", u"Alarm history");
}
QString Strings::unnamed() const {
    return _pick(u"(sin nombre)", u"(unnamed)");
}
QString Strings::remoteLive() const {
    return _pick(u"por internet · app abierta", u"by internet · app open");
}
// remoteQuiet() opens with the same words and adds how many days ago the device was seen. Keep the
// two in step, or one kind of device will be described in two ways.
QString Strings::remotePush() const {
    return _pick(u"recibe una notificación", u"gets a notification");
}
QString Strings::remoteOff() const {
    return _pick(u"apagado o desconectado", u"off or disconnected");
}
QString Strings::settingsTitle() const {
    return _pick(u"Ajustes", u"Settings");
}
QString Strings::setupTitle() const {
    return _pick(u"Configurar este equipo", u"Set up this device");
}
QString Strings::previewCaption() const {
    return _pick(u"Lo que ven los demás cuando activas una alarma",
                 u"What the others see when you raise an alarm");
}
QString Strings::previewNoLocation() const {
    return _pick(u"Dónde estás", u"Where you are");
}
// Starts in lower case, unlike previewNoLocation(), so it can follow other words, as in "from your
// name" when passed to from().
QString Strings::previewNoName() const {
    return _pick(u"tu nombre", u"your name");
}
QString Strings::location() const {
    return _pick(u"Ubicación que se muestra en la alarma", u"Location shown in the alarm");
}
QString Strings::locationHint() const {
    return _pick(u"p. ej. Salón 123, Patio, Recepción", u"e.g. Room 123, Playground, Reception");
}
QString Strings::deviceName() const {
    return _pick(u"Nombre del equipo", u"Device name");
}
QString Strings::deviceNameHint() const {
    return _pick(u"p. ej. Celular de la Mtra. Ibarne, PC de recepción",
                 u"e.g. Ms. Ibarne phone, Front desk PC");
}
QString Strings::save() const {
    return _pick(u"Guardar", u"Save");
}
QString Strings::saved() const {
    return _pick(u"Guardado", u"Saved");
}
// Only the opening follows the language flag. The reason is appended as it arrives, so it has to
// be in the right language already, and an empty one leaves the text ending after the colon.
QString Strings::notSaved(const QString& reason) const {
    return _pick(u"No se guardó el cambio: ", u"The change was not saved: ") + reason;
}
QString Strings::facilityTitle() const {
    return _pick(u"Código del lugar", u"Facility code");
}
QString Strings::facilityNew() const {
    return _pick(u"Crear un lugar nuevo", u"Start a new facility");
}
QString Strings::facilityNewSub() const {
    return _pick(u"Este equipo crea el código. Los demás lo escriben.",
                 u"This device makes the code. The others enter it.");
}
QString Strings::facilityJoin() const {
    return _pick(u"Unirse con un código", u"Join with a code");
}
QString Strings::facilityJoinSub() const {
    return _pick(u"Escribe el código que aparece en los ajustes de un equipo ya configurado.",
                 u"Type the code shown in the settings of a device already set up.");
}
// The 20 is written into the text and not derived from the check of the code. A code of another
// length would need this message changed as well.
QString Strings::facilityCodeBad() const {
    return _pick(u"Ese no es un código completo: 20 letras y números.",
                 u"That is not a whole code: 20 letters and digits.");
}
QString Strings::startButton() const {
    return _pick(u"Comenzar", u"Start");
}
QString Strings::secFacility() const {
    return _pick(u"Lugar", u"Facility");
}
QString Strings::secSound() const {
    return _pick(u"Sonido", u"Sound");
}
QString Strings::alarmSound() const {
    return _pick(u"Sonido de alarma", u"Alarm sound");
}
QString Strings::alarmSoundSub() const {
    return _pick(u"Lo que suena en este equipo cuando llega una alarma.",
                 u"What this device plays when an alarm arrives.");
}
QString Strings::volume() const {
    return _pick(u"Volumen de alarma", u"Alarm volume");
}
// Describes two steps, setting the speaker level and putting it back afterwards. If playback
// stopped doing either one, this sentence would become untrue.
QString Strings::volumeSub() const {
    return _pick(u"El altavoz se pone a este nivel durante la alarma y luego se restaura.",
                 u"The speaker is set to this level during an alarm, then put back.");
}
QString Strings::test() const {
    return _pick(u"Probar", u"Test");
}
QString Strings::stop() const {
    return _pick(u"Detener", u"Stop");
}
QString Strings::drillMode() const {
    return _pick(u"Modo simulacro", u"Drill mode");
}
QString Strings::drillModeSub() const {
    return _pick(u"Las alarmas de este equipo se marcan como PRUEBA y suenan a volumen bajo.",
                 u"Alarms from this device are marked TEST and play at low volume.");
}
QString Strings::secComputer() const {
    return _pick(u"Esta computadora", u"This computer");
}
QString Strings::startWindows() const {
    return _pick(u"Iniciar con Windows", u"Start with Windows");
}
// "Sola" is feminine because it refers to "la app", as in updateBody(); it does not agree with
// "equipo", which is masculine.
QString Strings::summaryAutostartOn() const {
    return _pick(u"Inicia sola", u"Starts by itself");
}
QString Strings::summaryAutostartOff() const {
    return _pick(u"No inicia sola", u"Does not start by itself");
}
// The consequence is part of the label itself, so the user reads it before pressing; quitAskBody()
// repeats it in the confirmation and adds that it lasts until the next start.
QString Strings::quit() const {
    return _pick(u"Cerrar Velmora (este equipo deja de recibir alarmas)",
                 u"Quit Velmora (this device stops receiving alarms)");
}
QString Strings::advanced() const {
    return _pick(u"Avanzado", u"Advanced");
}
QString Strings::port() const {
    return _pick(u"Puerto UDP", u"UDP port");
}
QString Strings::portHint() const {
    return _pick(u"Igual en todos los equipos", u"Same on every device");
}
// Both bounds are plain text: 65535 is the largest 16-bit port number and 0 is left out. Code that
// accepts a port has to use the same range for the message to hold.
QString Strings::portBad() const {
    return _pick(u"El puerto es un número del 1 al 65535.",
                 u"The port is a number from 1 to 65535.");
}
QString Strings::targets() const {
    return _pick(u"Destinos adicionales", u"Extra targets");
}
// Tells the user which separator to type, so the code that splits the field has to accept commas.
// Entries that are neither an address nor a host name are reported through targetsBad().
QString Strings::targetsHint() const {
    return _pick(u"IPs o nombres fuera de esta red, separados por comas",
                 u"IPs or hostnames outside this network, comma separated");
}
QString Strings::deviceId() const {
    return _pick(u"Id del equipo", u"Device id");
}
QString Strings::historySub() const {
    return _pick(u"Las alarmas que este equipo escuchó o envió.",
                 u"The alarms this device heard or sent.");
}
QString Strings::privacyTitle() const {
    return _pick(u"Privacidad", u"Privacy");
}
QString Strings::facilityCodeLabel() const {
    return _pick(u"Código", u"Code");
}
QString Strings::facilitySub() const {
    return _pick(u"Todos los equipos de este lugar tienen el mismo código. Solo ellos pueden "
                 u"activar o apagar sus alarmas.",
                 u"Every device of this facility has the same code. Only they can raise or clear "
                 u"its alarms.");
}
// Gives two routes because the devices differ: a phone reads the square with its camera, while a
// computer needs the code typed in. The text therefore only makes sense next to both the square
// and the code.
QString Strings::facilityScanHint() const {
    return _pick(
        u"Para agregar un celular: apunta su cámara al cuadro. Para agregar una computadora: "
        u"escribe el código ahí.",
        u"To add a phone: point its camera at the square. To add a computer: type the code there.");
}
QString Strings::facilityCopy() const {
    return _pick(u"Copiar", u"Copy");
}
QString Strings::facilityRenew() const {
    return _pick(u"Código nuevo", u"New code");
}
QString Strings::facilityJoinOther() const {
    return _pick(u"Escribir otro código", u"Enter another code");
}
QString Strings::facilityRenewAsk() const {
    return _pick(u"¿Crear un código nuevo?", u"Make a new code?");
}
// Spells out the order of events: this device changes at once, and the others are cut off from it
// until each has entered the new code. The user has to know this before confirming, since alarms
// do not cross between the two codes meanwhile.
QString Strings::facilityRenewAskBody() const {
    return _pick(
        u"Úsalo si el código pudo llegar a quien no debía. Este equipo pasa al código nuevo ahora. "
        u"Los demás equipos deben escribirlo y, hasta entonces, no se escucharán entre sí.",
        u"Use this if the code may have reached someone it should not. This device moves to the "
        u"new code now. Every other device must enter it, and until then they will not hear each "
        u"other.");
}
QString Strings::facilityJoinAsk() const {
    return _pick(u"¿Unirse a este lugar?", u"Join this facility?");
}
QString Strings::facilityJoinYes() const {
    return _pick(u"Unirse", u"Join");
}
QString Strings::historyEmpty() const {
    return _pick(u"Aún no hay alarmas.", u"No alarms yet.");
}
// "Enviada" is feminine to agree with "alarma", like "apagada" in historyCleared().
QString Strings::historyFromHere() const {
    return _pick(u"enviada desde este equipo", u"sent from this device");
}
// Says only what this device saw. The alarm may have been cleared while this device was not
// listening, so the text must not claim that it is still active.
QString Strings::historyNoClear() const {
    return _pick(u"este equipo no vio que se apagara", u"no clear seen on this device");
}
QString Strings::updateTitle() const {
    return _pick(u"Actualización disponible", u"Update available");
}
// States two finished checks, the publisher's signature and the confirmation on the chain, so it
// is true only after both have succeeded. Showing it earlier would mislead the user about the
// download.
QString Strings::updateChecked() const {
    return _pick(u"Verificada: firmada por quien la publica y confirmada en la cadena de Lumetra.",
                 u"Checked: signed by the publisher, confirmed on the Lumetra chain.");
}
QString Strings::updateNow() const {
    return _pick(u"Actualizar", u"Update");
}
QString Strings::updateOpenPage() const {
    return _pick(u"Abrir la página", u"Open the website");
}
QString Strings::updateLater() const {
    return _pick(u"Después", u"Later");
}
QString Strings::updateInstalling() const {
    return _pick(u"Instalando. La app se abre de nuevo en un momento.",
                 u"Installing. The app opens again in a moment.");
}
// "Nothing was changed" is a promise about the installed copy, so this text suits only failures
// that leave that copy as it was.
QString Strings::updateFailed() const {
    return _pick(u"La actualización no terminó. No se cambió nada. Puedes intentarlo más tarde o "
                 u"descargarla desde la página.",
                 u"The update did not finish. Nothing was changed. You can try later or download "
                 u"it from the website.");
}
// Sends the user to the website instead of offering a later try, as updateFailed() does, because
// trying again would meet the same folder that cannot be written to.
QString Strings::updateNotHere() const {
    return _pick(u"Esta copia está en una carpeta donde la app no puede escribir. Descarga la "
                 u"nueva versión desde la página.",
                 u"This copy is in a folder the app cannot write to. Download the new version from "
                 u"the website.");
}

// Set-up guards, confirmations and the names screen readers give controls.
QString Strings::locationMissing() const {
    // The English says "computer" here and in nameMissing(), while deviceName() says "device"; the
    // Spanish uses "equipo" for both. Translating back from the Spanish would lose that
    // difference.
    return _pick(u"Escribe dónde está este equipo: se muestra en cada alarma que salga de aquí.",
                 u"Type where this computer is: every alarm from here shows it.");
}
QString Strings::nameMissing() const {
    return _pick(u"Escribe un nombre para este equipo.", u"Type a name for this computer.");
}
QString Strings::startWithComputer() const {
    return _pick(u"Iniciar con el equipo", u"Start with the computer");
}
QString Strings::quitAsk() const {
    return _pick(u"¿Cerrar Velmora?", u"Quit Velmora?");
}
QString Strings::quitAskBody() const {
    return _pick(u"Este equipo no recibirá alarmas hasta que Velmora se inicie de nuevo.",
                 u"This computer will not receive alarms until Velmora is started again.");
}
QString Strings::quitYes() const {
    return _pick(u"Cerrar", u"Quit");
}
// Differs from facilityCodeBad(): the code can be complete and still belong to no device heard so
// far, through a typing slip or because the others are off. That is why it asks for a check and
// does not call the code wrong.
QString Strings::joinUnheard() const {
    return _pick(u"Aún no se ha oído ningún otro equipo con este código: revisa el código",
                 u"No other computer with this code has been heard yet: check the code");
}
QString Strings::managedByAdmin() const {
    return _pick(u"Lo decide el administrador de este equipo.",
                 u"Set by this computer's administrator.");
}
QString Strings::back() const {
    return _pick(u"Atrás", u"Back");
}
// The language names are translated too: an English instance offers "English" and "Spanish", a
// Spanish one "Inglés" and "Español". A selector that should show each language in its own words
// cannot take both names from one instance.
QString Strings::languageEnglish() const {
    return _pick(u"Inglés", u"English");
}
QString Strings::languageSpanish() const {
    return _pick(u"Español", u"Spanish");
}
// Describes what the image is for and leaves out the facility code it stands for, so someone who
// cannot see the square learns its purpose but needs the written code to join.
QString Strings::facilityQrName() const {
    return _pick(u"Código QR del lugar, para agregar un celular",
                 u"QR code of the facility, to add a phone");
}

} // namespace velmora
