/*
 * Pairs each catalogue entry with a function that returns its score, and derives samples, WAV
 * bytes and length from that score on demand. The list is built once and only read afterwards, so
 * references handed out by lookups stay valid.
 */
#include "alarm_sound.h"

#include "sound_recipes.h"

namespace velmora {

detail::Buf AlarmSound::render() const {
    return score().mix();
}

QByteArray AlarmSound::wav() const {
    // toWav fades its buffer in place, so it gets a fresh one here and repeated calls cannot fade
    // twice.
    return render().toWav();
}

std::chrono::microseconds AlarmSound::length() const {
    // Shares the buffer's rounding, so the length matches the rendered samples: 1.5 s gives 33075
    // samples and 1500000 µs. The product needs 64 bits.
    const auto count = static_cast<long long>(detail::bufferSamples(score().seconds));
    return std::chrono::microseconds(count * 1'000'000 / detail::kSampleRate);
}

namespace {
struct Recipe {
    QStringView id;
    detail::Score (*score)();
};

// Ids must match the catalogue's spelling exactly, or the entry falls back to scoreTriple without
// notice.
constexpr Recipe kRecipes[] = {
    {u"yelp", detail::scoreYelp},
    {u"wail", detail::scoreWail},
    {u"hilo", detail::scoreHilo},
    {u"beeps", detail::scoreBeeps},
    {u"klaxon", detail::scoreKlaxon},
    {u"rising", detail::scoreRising},
    {u"pulse", detail::scorePulse},
    {u"triple", detail::scoreTriple},
    {u"dingdong", detail::scoreDingdong},
    {u"chime3", detail::scoreChime3},
    {u"sonar", detail::scoreSonar},
    {u"twobell", detail::scoreTwobell},
    {u"softchimes", detail::scoreSoftchimes},
    {u"marimba", detail::scoreMarimba},
    {u"musicbox", detail::scoreMusicbox},
    {u"kalimba", detail::scoreKalimba},
    {u"toll", detail::scoreToll},
    {u"harp", detail::scoreHarp},
    {u"windchimes", detail::scoreWindchimes},
    {u"swell", detail::scoreSwell},
};

// A catalogue entry without a recipe of its own sounds like the default sound, never silent.
// Each recipe knows its sound by the catalogue's id.
detail::Score (*recipeFor(const QString& id))() {
    for (const Recipe& recipe : kRecipes) {
        if (recipe.id == id)
            return recipe.score;
    }
    return detail::scoreTriple;
}
} // namespace

const std::vector<AlarmSound>& kAlarmSounds() {
    static const std::vector<AlarmSound> sounds = [] {
        std::vector<AlarmSound> built;
        for (const SoundEntry& entry : soundCatalogue())
            built.push_back(AlarmSound{entry, recipeFor(entry.id)});
        return built;
    }();
    return sounds;
}

const AlarmSound& soundById(const QString& id) {
    const QString& known = catalogueEntry(id).id;
    for (const AlarmSound& sound : kAlarmSounds()) {
        if (sound.id == known)
            return sound;
    }
    // Needs at least one catalogue entry, since front() on an empty vector is undefined.
    return kAlarmSounds().front();
}

} // namespace velmora
