/*
 * Keeps the built-in sounds in one table and finds entries in it by a linear scan with exact,
 * case-sensitive id comparison. Both look-ups read the same table but treat an unknown id
 * differently: one falls back to the default sound, the other returns an empty string.
 */
#include "catalogue/sound_catalogue.h"

using namespace Qt::Literals::StringLiterals;

namespace velmora {

// This id must stay in the table, because catalogueEntry relies on finding it there.
QString defaultSoundId() {
    return QStringLiteral("triple");
}

const std::vector<SoundEntry>& soundCatalogue() {
    using enum SoundMood;
    // Built once, on the first call, and never changed, so references to its entries stay valid
    // until the program's static objects go.
    static const std::vector<SoundEntry> entries{
        {u"yelp"_s, u"Yelp siren"_s, u"Sirena rápida"_s, urgent},
        {u"wail"_s, u"Wail siren"_s, u"Sirena ondulante"_s, urgent},
        {u"hilo"_s, u"Hi-lo"_s, u"Dos tonos"_s, urgent},
        {u"beeps"_s, u"Fast beeps"_s, u"Pitidos rápidos"_s, urgent},
        {u"klaxon"_s, u"Klaxon"_s, u"Claxon"_s, urgent},
        {u"rising"_s, u"Rising alert"_s, u"Alerta ascendente"_s, urgent},
        {u"pulse"_s, u"Pulse"_s, u"Pulso"_s, steady},
        {u"triple"_s, u"Soft triple beep"_s, u"Triple pitido suave"_s, steady},
        {u"dingdong"_s, u"Ding-dong"_s, u"Din-don"_s, steady},
        {u"chime3"_s, u"Three-note chime"_s, u"Campanita de tres notas"_s, steady},
        {u"sonar"_s, u"Sonar ping"_s, u"Sonar"_s, steady},
        {u"twobell"_s, u"Two-tone bell"_s, u"Campana de dos tonos"_s, steady},
        {u"softchimes"_s, u"Soft chimes"_s, u"Campanitas suaves"_s, calm},
        {u"marimba"_s, u"Marimba"_s, u"Marimba"_s, calm},
        {u"musicbox"_s, u"Music box"_s, u"Caja de música"_s, calm},
        {u"kalimba"_s, u"Kalimba"_s, u"Kalimba"_s, calm},
        {u"toll"_s, u"Low bell"_s, u"Campana grave"_s, calm},
        {u"harp"_s, u"Harp"_s, u"Arpa"_s, calm},
        {u"windchimes"_s, u"Wind chimes"_s, u"Móvil de viento"_s, calm},
        {u"swell"_s, u"Gentle swell"_s, u"Acorde suave"_s, calm},
    };
    return entries;
}

const SoundEntry& catalogueEntry(const QString& id) {
    const std::vector<SoundEntry>& entries = soundCatalogue();
    // Remembered during the one pass, so an unknown id needs no second scan. For "harp" the scan
    // passes "triple", notes it and goes on to the match; for an id in no entry it ends with
    // "triple".
    const SoundEntry* fallback = nullptr;
    for (const SoundEntry& entry : entries) {
        if (entry.id == id)
            return entry;
        if (!fallback && entry.id == defaultSoundId())
            fallback = &entry;
    }
    return *fallback;
}

QString spanishSoundName(const QString& id) {
    for (const SoundEntry& entry : soundCatalogue()) {
        if (entry.id == id)
            return entry.spanishName;
    }
    return {};
}

} // namespace velmora
