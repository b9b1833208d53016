/*
 * Keeps the table of built-in alarm sounds and turns an entry into samples, a WAV file or a
 * length. A row holds a function that builds a score; render() mixes that score and wav() encodes
 * the mix, both from scratch on each call. The table is the one shared object, and it is constant
 * once built.
 */
#include "alarm_sound.h"

#include "sound_recipes.h"

namespace velmora {

detail::Buf AlarmSound::render() const {
    return score().mix();
}

QByteArray AlarmSound::wav() const {
    return render().toWav();
}

// Multiplies before dividing to keep the fraction of a second: 11025 samples at 22050 per second
// give 500000 µs. The count is long long because from 2148 samples on the product no longer fits
// 32 bits.
std::chrono::microseconds AlarmSound::length() const {
    const auto count = static_cast<long long>(detail::bufferSamples(score().seconds));
    return std::chrono::microseconds(count * 1'000'000 / detail::kSampleRate);
}

const std::vector<AlarmSound>& kAlarmSounds() {
    using enum SoundMood;
    using namespace detail;
    // A function-local static: built once, even if threads race for the first call, and never
    // changed, so references into it last until the program ends.
    static const std::vector<AlarmSound> sounds{
        {QStringLiteral("yelp"), QStringLiteral("Yelp siren"), urgent, scoreYelp},
        {QStringLiteral("wail"), QStringLiteral("Wail siren"), urgent, scoreWail},
        {QStringLiteral("hilo"), QStringLiteral("Hi-lo"), urgent, scoreHilo},
        {QStringLiteral("beeps"), QStringLiteral("Fast beeps"), urgent, scoreBeeps},
        {QStringLiteral("klaxon"), QStringLiteral("Klaxon"), urgent, scoreKlaxon},
        {QStringLiteral("rising"), QStringLiteral("Rising alert"), urgent, scoreRising},
        {QStringLiteral("pulse"), QStringLiteral("Pulse"), steady, scorePulse},
        {QStringLiteral("triple"), QStringLiteral("Soft triple beep"), steady, scoreTriple},
        {QStringLiteral("dingdong"), QStringLiteral("Ding-dong"), steady, scoreDingdong},
        {QStringLiteral("chime3"), QStringLiteral("Three-note chime"), steady, scoreChime3},
        {QStringLiteral("sonar"), QStringLiteral("Sonar ping"), steady, scoreSonar},
        {QStringLiteral("twobell"), QStringLiteral("Two-tone bell"), steady, scoreTwobell},
        {QStringLiteral("softchimes"), QStringLiteral("Soft chimes"), calm, scoreSoftchimes},
        {QStringLiteral("marimba"), QStringLiteral("Marimba"), calm, scoreMarimba},
        {QStringLiteral("musicbox"), QStringLiteral("Music box"), calm, scoreMusicbox},
        {QStringLiteral("kalimba"), QStringLiteral("Kalimba"), calm, scoreKalimba},
        {QStringLiteral("toll"), QStringLiteral("Low bell"), calm, scoreToll},
        {QStringLiteral("harp"), QStringLiteral("Harp"), calm, scoreHarp},
        {QStringLiteral("windchimes"), QStringLiteral("Wind chimes"), calm, scoreWindchimes},
        {QStringLiteral("swell"), QStringLiteral("Gentle swell"), calm, scoreSwell},
    };
    return sounds;
}

// Matching is exact and case-sensitive, so "Triple" gets the fallback.
const AlarmSound& soundById(const QString& id) {
    const std::vector<AlarmSound>& sounds = kAlarmSounds();
    const AlarmSound* fallback = nullptr;
    for (const AlarmSound& sound : sounds) {
        if (sound.id == id) {
            return sound;
        }
        if (!fallback && sound.id == QLatin1String("triple")) {
            fallback = &sound;
        }
    }
    // Relies on the table having a "triple" row; without one the pointer would still be null here.
    return *fallback;
}

} // namespace velmora
