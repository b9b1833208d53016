/*
 * Checks sound synthesis from its parts up to the finished alarms, at 22050 samples per second.
 * The random generator and the note names are compared with known values. Tones are then mixed
 * into a Buf and probed at samples whose value can be worked out by hand. The alarm tests render
 * complete sounds and compare them with a table of expected ids, names, moods and sample counts.
 */
#include "sounds/alarm_sound.h"
#include "sounds/sound_buffer.h"
#include "sounds/split_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {

using detail::_n;
using detail::Buf;
using detail::ToneOptions;

// The largest distance from zero in either direction; an empty buffer gives 0. A NaN sample would
// go unnoticed, because std::max keeps its first argument when the comparison is false.
double peakOf(const Buf& b) {
    double peak = 0.0;
    for (double x : b.samples) {
        peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

struct SoundRow {
    const char* id;
    const char* name;
    SoundMood mood;
    std::size_t samples;
};

// Compared with the built list index by index, so the order counts. Sample counts are seconds
// times 22050: yelp lasts 2.88 s, which is 63504. The size is written out, so a row removed
// without lowering it leaves a zeroed entry with a null id instead of a compile error.
constexpr std::array<SoundRow, 20> kTable{{
    {"yelp", "Yelp siren", SoundMood::urgent, 63504},
    {"wail", "Wail siren", SoundMood::urgent, 66150},
    {"hilo", "Hi-lo", SoundMood::urgent, 79380},
    {"beeps", "Fast beeps", SoundMood::urgent, 24255},
    {"klaxon", "Klaxon", SoundMood::urgent, 49613},
    {"rising", "Rising alert", SoundMood::urgent, 22050},
    {"pulse", "Pulse", SoundMood::steady, 61740},
    {"triple", "Soft triple beep", SoundMood::steady, 33075},
    {"dingdong", "Ding-dong", SoundMood::steady, 57330},
    {"chime3", "Three-note chime", SoundMood::steady, 48510},
    {"sonar", "Sonar ping", SoundMood::steady, 66150},
    {"twobell", "Two-tone bell", SoundMood::steady, 44100},
    {"softchimes", "Soft chimes", SoundMood::calm, 70560},
    {"marimba", "Marimba", SoundMood::calm, 52920},
    {"musicbox", "Music box", SoundMood::calm, 70560},
    {"kalimba", "Kalimba", SoundMood::calm, 61740},
    {"toll", "Low bell", SoundMood::calm, 66150},
    {"harp", "Harp", SoundMood::calm, 70560},
    {"windchimes", "Wind chimes", SoundMood::calm, 79380},
    {"swell", "Gentle swell", SoundMood::calm, 79380},
}};

TEST(AlarmSounds, TableInOrderWithSampleCountsAndAudibleRenders) {
    const std::vector<AlarmSound>& sounds = kAlarmSounds();
    // The loop uses one index for both lists, so they must be equally long before it starts.
    ASSERT_EQ(sounds.size(), kTable.size());
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        const SoundRow& row = kTable[i];
        const AlarmSound& sound = sounds[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(sound.id, QLatin1String(row.id));
        EXPECT_EQ(sound.displayName, QLatin1String(row.name));
        EXPECT_EQ(sound.mood, row.mood);
        const Buf b = sound.render();
        EXPECT_EQ(b.samples.size(), row.samples);
        // The count is widened and multiplied before dividing. For klaxon, 49613 / 22050 done
        // first would give 2 and lose the fraction, and 49613 million does not fit in 32 bits.
        EXPECT_EQ(sound.length().count(), static_cast<long long>(row.samples) * 1'000'000 / 22050);
        // Needed beside the peak check, which does not notice NaN.
        EXPECT_TRUE(std::all_of(b.samples.begin(), b.samples.end(),
                                [](double x) { return std::isfinite(x); }));
        EXPECT_GT(peakOf(b), 0.1);
    }
    EXPECT_EQ(&kAlarmSounds(), &sounds) << "the list is built once";
}

TEST(AlarmSounds, EveryCatalogueSoundIsRenderedFromARecipeOfItsOwn) {
    // A recipe missing for an id would sound like the default sound, quietly.
    std::set<detail::Score (*)()> recipes;
    // The set keeps each function pointer once, so two sounds sharing a recipe leave it smaller
    // than the catalogue.
    for (const AlarmSound& sound : kAlarmSounds())
        recipes.insert(sound.score);
    EXPECT_EQ(kAlarmSounds().size(), soundCatalogue().size());
    EXPECT_EQ(recipes.size(), soundCatalogue().size());
}

TEST(AlarmSounds, LengthIsSampleCountInWholeMicroseconds) {
    const struct {
        const char* id;
        long long micros;
    } cases[] = {
        {"rising", 1'000'000},
        {"klaxon", 2'250'022}, // 49613 samples: 2250022.67 µs, rounded
                               // toward zero
        {"wail", 3'000'000},
        {"yelp", 2'880'000},
        {"triple", 1'500'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(soundById(QLatin1String(c.id)).length().count(), c.micros);
    }
}

// Ids are not trimmed, case-folded or read out of a file name. "HILO", "hilo " with a trailing
// space and "sound_v2_hilo" are therefore all unknown and give triple.
TEST(AlarmSounds, SoundByIdMatchesExactlyAndFallsBackToTriple) {
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"triple", "triple"}, {"hilo", "hilo"},    {"swell", "swell"},
        {"yelp", "yelp"},     {"", "triple"},      {"nope", "triple"},
        {"HILO", "triple"},   {"hilo ", "triple"}, {"sound_v2_hilo", "triple"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const AlarmSound& sound = soundById(QLatin1String(c.asked));
        EXPECT_EQ(sound.id, QLatin1String(c.found));
        // A reference into the table, not a copy.
        EXPECT_GE(&sound, kAlarmSounds().data());
        EXPECT_LT(&sound, kAlarmSounds().data() + kAlarmSounds().size());
    }
}

TEST(AlarmSounds, WindchimesRenderIdenticallyEveryTime) {
    const AlarmSound& chimes = soundById(QStringLiteral("windchimes"));
    const Buf a = chimes.render();
    const Buf b = chimes.render();
    ASSERT_EQ(a.samples.size(), 79380u);
    // Compared bit for bit, without a tolerance. Random state carried over from one render to the
    // next would show up here.
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(chimes.wav(), chimes.wav());
    // Strikes keep coming until 2.4 s: the second after that still rings.
    double late = 0.0;
    // Samples 44100 to 66149, which is the time from 2 s to 3 s.
    for (std::size_t i = 2 * 22050; i < 3 * 22050; ++i) {
        late = std::max(late, std::fabs(a.samples[i]));
    }
    EXPECT_GT(late, 0.01);
}

TEST(SplitMix64, MatchesTheReferenceSequenceAndStaysInRange) {
    // Published first outputs for seed 1234567.
    detail::SplitMix64 ref(1234567);
    for (std::uint64_t expected :
         {6457827717110365317ull, 3203168211198807973ull, 9817491932198370423ull,
          4593380528125082431ull, 16408922859458223821ull}) {
        EXPECT_EQ(ref.next(), expected);
    }

    detail::SplitMix64 random(7);
    std::array<int, 6> seen{};
    for (int i = 0; i < 6000; ++i) {
        // below() and unit() draw in turn from one generator, so each is tested on a sequence the
        // other keeps advancing. The seed is fixed, which makes the counts repeatable.
        const std::uint64_t k = random.below(6);
        // Must stop the test, since k is used as an index into six counters on the next line.
        ASSERT_LT(k, 6u);
        ++seen[k];
        const double r = random.unit();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    for (int count : seen) {
        // 6000 draws over six values average 1000 each with a standard deviation of about 29, so
        // 850 lies roughly five deviations below the mean.
        EXPECT_GT(count, 850) << "every note gets struck about equally often";
    }
}

// Notes are counted in equal semitones from A4 = 440 Hz, and the octave number changes at C. C4 is
// therefore 9 semitones below A4, 440 × 2^(-9/12) = 261.6256. C6 is 15 above it, 440 × 2^(15/12) =
// 1046.5023.
TEST(NoteNames, FrequenciesFromLetterAndOctave) {
    EXPECT_EQ(_n("A4"), 440.0);
    EXPECT_EQ(_n("A5"), 880.0);
    EXPECT_EQ(_n("A3"), 220.0);
    EXPECT_NEAR(_n("C6"), 1046.502261, 1e-6);
    // The exact ratio is required, not the value rounded to one decimal.
    EXPECT_NE(_n("C6"), 1046.5);
    EXPECT_NEAR(_n("C4"), 261.625565, 1e-6);
    EXPECT_NEAR(_n("G3"), 196.0, 0.01);
    EXPECT_NEAR(_n("B4"), 493.883301, 1e-6);
    EXPECT_NEAR(_n("F6"), 1396.912926, 1e-6);
    EXPECT_NEAR(_n("E5"), 659.255114, 1e-6);
    EXPECT_NEAR(_n("D6"), 1174.659072, 1e-6);
    EXPECT_NEAR(_n("C7"), 2093.004522, 1e-6);
    // Only a capital letter from A to G followed directly by an octave digit passes. Sharps,
    // flats, spaces, negative octaves and a missing octave all throw.
    for (const char* bad : {"", "A", "H4", "a4", "A#4", "Bb3", "4A", "C-1", "G 3"}) {
        EXPECT_THROW(_n(bad), std::invalid_argument) << bad;
    }
}

// Probes one sample of a single tone in an empty 2 s buffer. Frequencies are chosen so
// the probed sample sits on a crest of the sine, so its value is gain × envelope × decay.
struct Probe {
    const char* what;
    double duration;
    double frequency;
    ToneOptions options;
    std::size_t index;
    double expected;
};

void PrintTo(const Probe& p, std::ostream* os) {
    *os << p.what;
}

class ToneProbe : public ::testing::TestWithParam<Probe> {};

// The tone starts at 0, so index / 22050 is the time within it. For the release cases, the value
// is half of the tone when half of the release is left. A 0.11 s tone has 0.01 s of its 0.02 s
// left at 0.1 s. With a decay, 0.12 s gives a release of 0.04 s with 0.02 s left. For 1.15 s, a
// third would be 0.383 s, so the 0.3 s limit applies and 0.15 s is left.
TEST_P(ToneProbe, SampleValue) {
    const Probe& p = GetParam();
    Buf b(2.0);
    b.tone(0.0, p.duration, p.frequency, p.options);
    EXPECT_NEAR(b.samples[p.index], p.expected, 1e-9);
}

// Sample 2205 is t = 0.1 s, a crest at 2.5 Hz; sample 22050 is t = 1 s, a crest at 0.25 Hz.
INSTANTIATE_TEST_SUITE_P(
    Envelope, ToneProbe,
    ::testing::Values(
        Probe{"steady", 1.0, 2.5, {}, 2205, 0.6},
        Probe{"gain", 1.0, 2.5, {.gain = 0.25}, 2205, 0.25},
        Probe{"halfway up a 0.2 s attack", 1.0, 2.5, {.attack = 0.2}, 2205, 0.3},
        Probe{"default 0.02 s release", 0.11, 2.5, {}, 2205, 0.3},
        Probe{"release after a decay is a third of the tone",
              0.12,
              2.5,
              {.decay = 1.0},
              2205,
              0.3 * std::exp(-0.1)},
        Probe{"release after a decay is at most 0.3 s",
              1.15,
              0.25,
              {.decay = 10.0},
              22050,
              0.3 * std::exp(-0.1)},
        Probe{"explicit release wins over the decay default",
              0.15,
              2.5,
              {.decay = 1.0, .release = 0.1},
              2205,
              0.3 * std::exp(-0.1)},
        Probe{"partial decays faster by its scale",
              1.0,
              2.5,
              {.decay = 0.1, .partials = {{1.0, 1.0, 2.0}}},
              2205,
              0.6 * std::exp(-2.0)},
        Probe{"partials add up",
              1.0,
              2.5,
              {.partials = {{1.0, 0.5, 1.0}, {5.0, 0.25, 1.0}}},
              2205,
              0.6 * 0.75},
        // 0 Hz rising to 50 Hz over 1 s has covered a quarter cycle at 0.1 s.
        Probe{"glide is the integral of a linear sweep", 1.0, 0.0, {.freqEnd = 50.0}, 2205, 0.6},
        Probe{"drive 0 leaves the tone clean", 1.0, 2.5, {.drive = 0.0}, 2205, 0.6},
        Probe{"drive 1 is tanh", 1.0, 2.5, {.drive = 1.0}, 2205, 0.6 * std::tanh(1.0)},
        Probe{"drive 3 is tanh", 1.0, 2.5, {.drive = 3.0}, 2205, 0.6 * std::tanh(3.0)},
        Probe{"huge drive clips to exactly one", 1.0, 2.5, {.drive = 500.0}, 2205, 0.6}),
    [](const auto& info) {
        // The description becomes the test name, in which GoogleTest accepts only letters, digits
        // and underscores.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST(Tone, DriveTurnsAUnitSineIntoANearSquare) {
    const struct {
        double drive;
        double gain;
        double minPeak;
        double minShareNearPeak;
        double maxShareNearPeak;
    } cases[] = {
        // A clean sine is within 10 % of its peak 29 % of the time; tanh(3 sin) 67 %.
        {0.0, 0.6, 0.599, 0.25, 0.33},
        {3.0, 1.0, 0.99, 0.6, 0.75},
        {3.0, 0.5, 0.495, 0.6, 0.75},
        {1000.0, 1.0, 1.0, 0.99, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        Buf b(1.0);
        b.tone(0.0, 1.0, 100.0, {.drive = c.drive, .gain = c.gain});
        // tanh stays within ±1, so no amount of drive may push the tone above its gain. At drive 3
        // the crest reaches tanh(3) = 0.995 of the gain, just over the lower limits of 0.99 and
        // 0.495.
        EXPECT_LE(peakOf(b), c.gain);
        EXPECT_GE(peakOf(b), c.minPeak);
        // Steady part only: skip attack and release.
        int near = 0;
        int total = 0;
        // From 0.1 s to 0.9 s: 17640 samples, or 80 whole cycles at 100 Hz, so the share is not
        // skewed by a partial cycle.
        for (std::size_t i = 2205; i < 19845; ++i) {
            // A NaN would compare as false on the next line and merely count as a sample away from
            // the peak.
            ASSERT_FALSE(std::isnan(b.samples[i]));
            near += std::fabs(b.samples[i]) > 0.9 * c.gain;
            ++total;
        }
        const double share = static_cast<double>(near) / total;
        EXPECT_GE(share, c.minShareNearPeak);
        EXPECT_LE(share, c.maxShareNearPeak);
    }
}

TEST(Tone, GlideSweepsThePitchLinearly) {
    Buf b(1.0);
    b.tone(0.0, 1.0, 100.0, {.freqEnd = 300.0, .gain = 1.0});
    // Counts sign changes between neighbouring samples, two for each cycle. Zero is treated as
    // positive, so a crossing that lands exactly on a zero sample is counted once and not twice.
    // The tolerance of 2 allows for crossings at the ends of a range.
    auto crossings = [&](std::size_t from, std::size_t to) {
        int n = 0;
        for (std::size_t i = from + 1; i < to; ++i) {
            n += (b.samples[i - 1] < 0.0) != (b.samples[i] < 0.0);
        }
        return n;
    };
    // 75 cycles in the first half (100→200 Hz), 125 in the second (200→300 Hz).
    EXPECT_NEAR(crossings(0, 11025), 150, 2);
    EXPECT_NEAR(crossings(11025, 22050), 250, 2);
}

TEST(Tone, MixesByAdditionAndDropsWhatFallsOutsideTheBuffer) {
    Buf b(0.1); // 2205 samples
    ASSERT_EQ(b.samples.size(), 2205u);
    b.tone(0.05, 1.0, 440.0); // starts at sample 1103 (1102.5 rounds up), ends far past 2205
    EXPECT_EQ(b.samples.size(), 2205u);
    EXPECT_EQ(b.samples[1102], 0.0);
    EXPECT_EQ(b.samples[1103], 0.0); // t = 0: sin 0
    EXPECT_NE(b.samples[1104], 0.0);
    EXPECT_NE(b.samples[2204], 0.0); // cut, not faded
    EXPECT_TRUE(std::all_of(b.samples.begin(), b.samples.begin() + 1103,
                            [](double x) { return x == 0.0; }));

    // Copied before the second tone is mixed in. Adding the same tone again must double every
    // sample, where overwriting would leave it unchanged.
    const std::vector<double> once = b.samples;
    b.tone(0.05, 1.0, 440.0);
    for (std::size_t i = 0; i < once.size(); ++i) {
        ASSERT_DOUBLE_EQ(b.samples[i], 2.0 * once[i]) << i;
    }

    Buf late(0.1);
    late.tone(5.0, 1.0, 440.0);  // wholly past the end
    // Ends at -0.5 + 0.2 = -0.3 s, before the first sample.
    late.tone(-0.5, 0.2, 440.0); // wholly before the start
    EXPECT_EQ(peakOf(late), 0.0);

    // Starting 221 samples early (220.5 rounds away from zero) keeps the rest of the tone.
    Buf head(0.1);
    head.tone(-0.01, 0.05, 440.0);
    Buf whole(0.1);
    whole.tone(0.0, 0.05, 440.0);
    // The bound keeps i + 221 inside the buffer. The comparison is exact: the early start is
    // rounded to whole samples, so head begins with precisely the value whole has at sample 221.
    for (std::size_t i = 0; i + 221 < whole.samples.size(); ++i) {
        ASSERT_EQ(head.samples[i], whole.samples[i + 221]) << i;
    }
}

TEST(Buf, SampleCountRoundsHalfAwayFromZero) {
    EXPECT_EQ(Buf(2.25).samples.size(), 49613u); // 49612.5
    EXPECT_EQ(Buf(1.1).samples.size(), 24255u);
    EXPECT_EQ(Buf(0.0).samples.size(), 0u);
    EXPECT_EQ(Buf(3.0 / 22050.0).samples.size(), 3u);
    // 2.5 samples must give 3. Rounding halves to the nearest even number would give 2, and would
    // turn the 49612.5 above into 49612.
    EXPECT_EQ(Buf(2.5 / 22050.0).samples.size(), 3u);
    // A new buffer must be silent, because tones are added to what is already in it.
    const Buf silent(1.0);
    EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(),
                            [](double x) { return x == 0.0; }));
}

} // namespace
} // namespace velmora
