/*
 * Builds the user's texts that depend on runtime values, such as names, counts, clock times and
 * percentages, in Spanish or English. The language flag is set when the instance is constructed
 * and the methods only read it, so they can be called in any order and share no mutable state.
 * Where both languages keep the same word order, _pick() chooses the fragments around the value;
 * where the order or the whole sentence differs, the method branches on the flag. Names and
 * numbers go in as given, without trimming or escaping.
 */
#include "settings/strings.h"

#include <velmora/build_config.h>

#include <QUrl>

#include <cstddef>
#include <iterator>

namespace velmora {

using namespace Qt::Literals::StringLiterals;

namespace {

// An int widens to qint64 on the way in, so counts, percentages and seconds share one helper. The
// digits carry no grouping marks in either language: 47474 gives "47474".
QString num(qint64 n) {
    return QString::number(n);
}

// "equipo"/"device" only for exactly one; zero and negatives read plural.
QString deviceNoun(bool spanish, int count) {
    if (spanish)
        return count == 1 ? u"equipo"_s : u"equipos"_s;
    return count == 1 ? u"device"_s : u"devices"_s;
}

// The views point at string literals, which live for the whole run, so the table owns no text.
// Rows are filled by position: swapping two fields here would show texts in the wrong language
// without a compile error.
struct MoodTexts {
    QStringView labelEs, labelEn, blurbEs, blurbEn;
};

// Indexed by SoundMood (urgent, steady, calm).
constexpr MoodTexts kMoodTexts[] = {
    {u"Urgente", u"Urgent", u"Sirenas y pitidos rápidos. Imposible no oírlos.",
     u"Sirens and fast beeps. Impossible to miss."},
    {u"Constante", u"Steady", u"Claros y repetidos, sin ser agresivos.",
     u"Clear and repeating, without the harsh edge."},
    {u"Tranquilo", u"Calm", u"Suaves y musicales. Se notan sin asustar a nadie.",
     u"Soft and musical. Noticeable without startling anyone."},
};

const MoodTexts& moodTexts(SoundMood mood) {
    const auto index = static_cast<std::size_t>(mood);
    // A mood without a row of its own reads as the first row instead of running past the array:
    // with three rows, index 3 gives the urgent texts.
    return index < std::size(kMoodTexts) ? kMoodTexts[index] : kMoodTexts[0];
}

// The site's host name, without scheme, port or path.
QString siteHost() {
    // Pointer and length are passed together, so the URL need not end in a null character. It does
    // need a scheme: without one, QUrl takes the host for part of the path, host() is empty and
    // privacyPage() is left with only its path.
    const auto url = QUrl(
        QString::fromUtf8(build::kSiteUrl.data(), static_cast<qsizetype>(build::kSiteUrl.size())));
    return url.host();
}

} // namespace

Strings Strings::forLanguage(const QString& code) {
    return Strings(code == u"es"_s);
}

QString Strings::privacyPage() const {
    return siteHost() + _pick(u"/privacidad", u"/en/privacy");
}

QString Strings::from(const QString& name) const {
    return _pick(u"de ", u"from ") + name;
}

// A drill replaces the alarm word instead of adding to it, so a drill at Reception reads "DRILL:
// Reception".
QString Strings::alarmNotifTitle(const QString& place, bool drill) const {
    const QString headline = drill ? _pick(u"SIMULACRO", u"DRILL") : _pick(u"ALARMA", u"ALARM");
    return headline + u": "_s + place;
}

QString Strings::alsoActive(const QString& place, const QString& name) const {
    return _pick(u"También activa: ", u"Also active: ") + place + u" ("_s + name + u")"_s;
}

QString Strings::since(const QString& clock, std::chrono::milliseconds elapsed) const {
    // duration_cast truncates toward zero, so -59.9 s is -59 s and 119.9 s is 1 min.
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    // This is the whole span in seconds, not the rest after the minutes; the subtraction below
    // takes those out. For 125 s, minutes is 2 and seconds is 125, which gives "2 min 5 s".
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    QString age;
    // Negative spans of any size land here, so -120 s is shown as -120 s. There is no hour unit:
    // 3725 s takes the other branch and reads "62 min 5 s".
    if (minutes < 1) {
        age = _spanish ? u"hace "_s + num(seconds) + u" s"_s : num(seconds) + u" s ago"_s;
    } else {
        const QString amount = num(minutes) + u" min "_s + num(seconds - 60 * minutes) + u" s"_s;
        age = _spanish ? u"hace "_s + amount : amount + u" ago"_s;
    }
    return _pick(u"desde las ", u"since ") + clock + u" · "_s + age;
}

QString Strings::receivedBy(int received, int total) const {
    if (_spanish)
        return u"Recibida en "_s + num(received) + u" de "_s + num(total) + u" equipos"_s;
    return u"Received by "_s + num(received) + u" of "_s + num(total) + u" devices"_s;
}

QString Strings::clearedByAt(const QString& name, const QString& clock) const {
    if (_spanish)
        return u"Apagada por "_s + name + u" a las "_s + clock;
    return u"Cleared by "_s + name + u" at "_s + clock;
}

// Testing remote first keeps the internet wording for a nonzero remote count. network(0, 0) gives
// the noDevices() warning, (2, 0) gives connected(2), (2, 3) names both counts, and (0, 1) ends in
// "by internet to 1 device."
QString Strings::network(int lan, int remote) const {
    if (remote == 0)
        return lan < 1 ? noDevices() : connected(lan);
    if (lan != 0) {
        if (_spanish)
            return u"Conectado · "_s + num(lan) + u" en esta red Wi-Fi, "_s + num(remote) +
                   u" por internet"_s;
        return u"Connected · "_s + num(lan) + u" on this Wi-Fi, "_s + num(remote) +
               u" by internet"_s;
    }
    const QString tail = num(remote) + u" "_s + deviceNoun(_spanish, remote) + u"."_s;
    if (_spanish)
        return u"Ningún equipo en esta red Wi-Fi. Las alarmas salen por internet a "_s + tail;
    return u"No devices on this Wi-Fi. Alarms go out by internet to "_s + tail;
}

QString Strings::connected(int count) const {
    return _pick(u"Conectado · ", u"Connected · ") + num(count) + u" "_s +
           deviceNoun(_spanish, count) + _pick(u" en línea", u" online");
}

QString Strings::remoteQuiet(int days) const {
    if (_spanish)
        return u"recibe una notificación · visto hace "_s + num(days) + u" días"_s;
    return u"gets a notification · last seen "_s + num(days) + u" days ago"_s;
}

QString Strings::portSummary(int port) const {
    return _pick(u"Puerto ", u"Port ") + num(port);
}

// percent is a whole number already scaled by the caller, not the 0.3 to 1.0 fraction the settings
// store: 60 in a drill ends in "at 60%, drill mode on".
QString Strings::soundSummary(const QString& name, int percent, bool drill) const {
    const QString ending = drill ? _pick(u"%, modo simulacro", u"%, drill mode on") : u"%"_s;
    return name + _pick(u" al ", u" at ") + num(percent) + ending;
}

QString Strings::soundName(const SoundEntry& sound) const {
    if (_spanish) {
        // An empty result counts as "no Spanish name" and falls through to displayName, so a sound
        // without a translation still gets a label.
        if (QString name = spanishSoundName(sound.id); !name.isEmpty())
            return name;
    }
    return sound.displayName;
}

QString Strings::moodLabel(SoundMood mood) const {
    const MoodTexts& texts = moodTexts(mood);
    return _pick(texts.labelEs, texts.labelEn);
}

QString Strings::moodBlurb(SoundMood mood) const {
    const MoodTexts& texts = moodTexts(mood);
    return _pick(texts.blurbEs, texts.blurbEn);
}

QString Strings::facilityJoinAskBody(const QString& code) const {
    if (_spanish)
        return u"Este equipo usará el código "_s + code +
               u" y dejará de escuchar a los equipos que usen otro."_s;
    return u"This device will use the code "_s + code +
           u" and will stop hearing devices that use another."_s;
}

QString Strings::historyAcks(int count) const {
    return _pick(u"sonó en ", u"sounded on ") + num(count);
}

// The Spanish participle is feminine to agree with "alarma", as in receivedBy() and clearedByAt().
QString Strings::historyCleared(const QString& clock, const QString& by) const {
    return _pick(u"apagada ", u"cleared ") + clock + _pick(u" por ", u" by ") + by;
}

QString Strings::updateDownloading(int percent) const {
    return _pick(u"Descargando… ", u"Downloading… ") + num(percent) + u"%"_s;
}

QString Strings::updateBody(const QString& version, int megabytes) const {
    if (_spanish)
        return u"La versión "_s + version + u" está lista ("_s + num(megabytes) +
               u" MB). La app se cierra un momento y se vuelve a abrir sola."_s;
    return u"Version "_s + version + u" is ready ("_s + num(megabytes) +
           u" MB). The app closes for a moment and opens again by itself."_s;
}

QString Strings::targetsBad(const QString& targets) const {
    return _spanish ? u"No es una dirección IPv4 ni un nombre de equipo: "_s + targets
                    : u"Not an IPv4 address or a host name: "_s + targets;
}

QString Strings::playSound(const QString& name) const {
    return (_spanish ? u"Escuchar "_s : u"Play "_s) + name;
}

QString Strings::stopSound(const QString& name) const {
    return (_spanish ? u"Detener "_s : u"Stop "_s) + name;
}

} // namespace velmora
