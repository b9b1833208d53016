// Buf::tone runs each partial as an oscillator recurrence; these compare it with the tone
// formula evaluated term by term.
#include "sounds/alarm_sound.h"
#include "sounds/direct_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace velmora {
namespace {

using detail::Buf;
using detail::Partial;
using detail::Tone;
using detail::ToneOptions;

// The loop takes its length from a and reads b at the same indices, so both must hold equally many
// samples. The callers either assert that first or build both buffers from the same number of
// seconds.
double largestDifference(const Buf& a, const Buf& b) {
    double worst = 0.0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        worst = std::max(worst, std::fabs(a.samples[i] - b.samples[i]));
    }
    return worst;
}

// Reads one little-endian 16-bit sample behind the 44 header bytes. The casts keep a byte such as
// 0xFF at 255; as a negative char it would spill ones into the upper bits. Bytes FF FF give 65535,
// which becomes -1 as a signed sample.
std::int16_t sampleAt(const QByteArray& wav, qsizetype index) {
    const auto lo = static_cast<unsigned char>(wav[44 + 2 * index]);
    const auto hi = static_cast<unsigned char>(wav[44 + 2 * index + 1]);
    return static_cast<std::int16_t>(lo | (hi << 8));
}

TEST(Oscillators, EveryFileWithinOneStepOfTheDirectFormula) {
    for (const AlarmSound& sound : kAlarmSounds()) {
        SCOPED_TRACE(sound.id.toStdString());
        const QByteArray direct = detail::mixDirectly(sound.score()).toWav();
        const QByteArray wav = sound.wav();
        // The loop below reads both arrays with indices taken from wav, so a size mismatch has to
        // end the test here.
        ASSERT_EQ(wav.size(), direct.size());
        EXPECT_EQ(wav.left(44), direct.left(44));
        int worst = 0;
        for (qsizetype i = 0; i < (wav.size() - 44) / 2; ++i) {
            worst = std::max(worst, std::abs(sampleAt(wav, i) - sampleAt(direct, i)));
        }
        // Even a tiny difference can put two values on opposite sides of a rounding boundary, so
        // neighbouring 16-bit steps are accepted.
        EXPECT_LE(worst, 1);
    }
}

TEST(Oscillators, EveryBufferCloseToTheDirectFormula) {
    for (const AlarmSound& sound : kAlarmSounds()) {
        SCOPED_TRACE(sound.id.toStdString());
        const Buf direct = detail::mixDirectly(sound.score());
        const Buf mixed = sound.render();
        ASSERT_EQ(mixed.samples.size(), direct.samples.size());
        EXPECT_LT(largestDifference(mixed, direct), 1e-9);
    }
}

// Single tones the recipes do not cover: many partials, long glides, odd starts and ends.
struct Case {
    // Also becomes the test's name, so these texts must stay distinct once spaces and punctuation
    // have turned into underscores.
    const char* what;
    double seconds;
    Tone tone;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class OscillatorTone : public ::testing::TestWithParam<Case> {};

TEST_P(OscillatorTone, MatchesTheDirectFormula) {
    const Case& c = GetParam();
    Buf mixed(c.seconds);
    mixed.tone(c.tone.start, c.tone.duration, c.tone.frequency, c.tone.options);
    Buf direct(c.seconds);
    detail::mixToneDirectly(direct, c.tone);
    EXPECT_LT(largestDifference(mixed, direct), 1e-9);
    // Two silent buffers would pass the comparison above, so the loudest sample is checked too.
    double peak = 0.0;
    for (double x : mixed.samples) {
        peak = std::max(peak, std::fabs(x));
    }
    EXPECT_GT(peak, 0.01) << "the tone is heard at all";
}

// Each row is a frequency multiple, a level and a decay scale.
const std::vector<Partial> kSixPartials{{1.0, 1.0, 1.0}, {2.0, 0.5, 1.5}, {3.3, 0.4, 2.0},
                                        {4.1, 0.3, 2.5}, {5.7, 0.2, 3.0}, {7.9, 0.1, 4.0}};

// The early start cuts 0.0123 s, about 271 samples at 22050 per second, off the front of its tone.
// The 0.004 s tone is only about 88 samples long. The last case puts its single partial at 7 ×
// 1500 = 10500 Hz, just below half the sample rate.
INSTANTIATE_TEST_SUITE_P(
    Tones, OscillatorTone,
    ::testing::Values(
        Case{"six partials, more than one group",
             2.0,
             {0.1, 1.5, 330.0, {.partials = kSixPartials}}},
        Case{"five partials with a decay",
             2.0,
             {0.0,
              1.9,
              523.0,
              {.decay = 0.4, .partials = {kSixPartials.begin(), kSixPartials.end() - 1}}}},
        Case{"glide down over a long tone",
             6.0,
             {0.0, 6.0, 3000.0, {.freqEnd = 80.0, .partials = kSixPartials}}},
        Case{"glide with decay and drive",
             3.0,
             {0.3,
              2.5,
              200.0,
              {.decay = 0.7, .drive = 2.5, .freqEnd = 2400.0, .partials = kSixPartials}}},
        Case{
            "starts before the buffer, mid-block", 1.0, {-0.0123, 0.8, 700.0, {.freqEnd = 1100.0}}},
        Case{"runs past the end", 0.5, {0.3, 1.0, 440.0, {.decay = 0.2}}},
        Case{"shorter than one block",
             0.1,
             {0.05, 0.004, 2000.0, {.attack = 0.001, .release = 0.001}}},
        Case{"high partials near the top of the band",
             1.0,
             {0.0, 1.0, 1500.0, {.partials = {{7.0, 1.0, 1.0}}}}}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            // GoogleTest allows only letters, digits and underscores in a parameter name. The cast
            // matters because isalnum is undefined for negative char values.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

} // namespace
} // namespace velmora
