#include "alarm_sound.h"

#include "sound_recipes.h"

namespace velmora {

QByteArray AlarmSound::wav() const {
    return render().toWav();
}

std::chrono::microseconds AlarmSound::length() const {
    const auto count = static_cast<long long>(render().samples.size());
    return std::chrono::microseconds(count * 1'000'000 / detail::kSampleRate);
}

const std::vector<AlarmSound>& kAlarmSounds() {
    using enum SoundMood;
    using namespace detail;
    static const std::vector<AlarmSound> sounds{
        {QStringLiteral("yelp"), QStringLiteral("Yelp siren"), urgent, renderYelp},
        {QStringLiteral("wail"), QStringLiteral("Wail siren"), urgent, renderWail},
        {QStringLiteral("hilo"), QStringLiteral("Hi-lo"), urgent, renderHilo},
        {QStringLiteral("beeps"), QStringLiteral("Fast beeps"), urgent, renderBeeps},
        {QStringLiteral("klaxon"), QStringLiteral("Klaxon"), urgent, renderKlaxon},
        {QStringLiteral("rising"), QStringLiteral("Rising alert"), urgent, renderRising},
        {QStringLiteral("pulse"), QStringLiteral("Pulse"), steady, renderPulse},
        {QStringLiteral("triple"), QStringLiteral("Soft triple beep"), steady, renderTriple},
        {QStringLiteral("dingdong"), QStringLiteral("Ding-dong"), steady, renderDingdong},
        {QStringLiteral("chime3"), QStringLiteral("Three-note chime"), steady, renderChime3},
        {QStringLiteral("sonar"), QStringLiteral("Sonar ping"), steady, renderSonar},
        {QStringLiteral("twobell"), QStringLiteral("Two-tone bell"), steady, renderTwobell},
        {QStringLiteral("softchimes"), QStringLiteral("Soft chimes"), calm, renderSoftchimes},
        {QStringLiteral("marimba"), QStringLiteral("Marimba"), calm, renderMarimba},
        {QStringLiteral("musicbox"), QStringLiteral("Music box"), calm, renderMusicbox},
        {QStringLiteral("kalimba"), QStringLiteral("Kalimba"), calm, renderKalimba},
        {QStringLiteral("toll"), QStringLiteral("Low bell"), calm, renderToll},
        {QStringLiteral("harp"), QStringLiteral("Harp"), calm, renderHarp},
        {QStringLiteral("windchimes"), QStringLiteral("Wind chimes"), calm, renderWindchimes},
        {QStringLiteral("swell"), QStringLiteral("Gentle swell"), calm, renderSwell},
    };
    return sounds;
}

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
    return *fallback;
}

} // namespace velmora
