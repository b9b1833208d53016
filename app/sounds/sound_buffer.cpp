#include "sound_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora::detail {

namespace {

constexpr std::size_t kFadeSamples = 882; // 40 ms

void appendLe(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

std::int16_t toPcm(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    // Rounds half away from zero like std::round, which is a library call per sample here.
    const double clamped = std::clamp(x, -32768.0, 32767.0);
    const auto whole = static_cast<int>(clamped); // toward zero; the difference is exact
    const double rest = clamped - whole;
    return static_cast<std::int16_t>(whole + (rest >= 0.5) - (rest <= -0.5));
}

// Oscillators start again from the formula every this many samples of a tone, so rounding
// in the recurrence cannot build up. Blocks are counted from the tone's start, which makes a
// sample's value independent of where the buffer cuts the tone.
constexpr long long kBlock = 256;

// One partial as a rotating phasor: z = amplitude × decay × e^(i × ratio × phase), so its
// imaginary part is the partial's term of the sum. Each sample multiplies z by w; a glide
// turns w on by the constant c, because the phase step grows linearly.
struct Oscillator {
    double zRe, zIm;
    double wRe, wIm;
    double cRe, cIm;

    double sample() const { return zIm; }
    template <bool kGlide> void advance() {
        const double re = zRe * wRe - zIm * wIm;
        zIm = zRe * wIm + zIm * wRe;
        zRe = re;
        if constexpr (kGlide) {
            const double wr = wRe * cRe - wIm * cIm;
            wIm = wRe * cIm + wIm * cRe;
            wRe = wr;
        }
    }
};

struct ToneShape {
    double duration;
    double f0;
    double f1;
    double rel;
    const ToneOptions& options;

    double phaseAt(double t) const {
        return kTwoPi * (f0 * t + (f1 - f0) * t * t / (2.0 * duration));
    }

    // Oscillator state for sample i of the tone, straight from the formula.
    Oscillator start(const Partial& p, long long i) const {
        constexpr double h = 1.0 / kSampleRate;
        const double t = static_cast<double>(i) / kSampleRate;
        const double sweep = (f1 - f0) / (2.0 * duration); // phase = 2π (f0 t + sweep t²)
        const double theta = p.ratio * phaseAt(t);
        const double step =
            p.ratio * kTwoPi * (f0 * h + sweep * h * h * static_cast<double>(2 * i + 1));
        const double turn = p.ratio * kTwoPi * 2.0 * sweep * h * h;
        double level = p.amplitude;
        double fall = 1.0;
        if (options.decay) {
            level *= std::exp(-p.decayScale * t / *options.decay);
            fall = std::exp(-p.decayScale * h / *options.decay);
        }
        return {level * std::cos(theta), level * std::sin(theta), fall * std::cos(step),
                fall * std::sin(step),   std::cos(turn),          std::sin(turn)};
    }
};

// Adds up to kGroup partials into sum[0, n), from sample `block` of the tone on. A fixed count
// keeps every oscillator in registers, so the recurrences of the partials run side by side.
constexpr std::size_t kGroup = 4;

template <bool kGlide, std::size_t kCount>
void addPartials(double* sum, long long n, long long block, const Partial* partials,
                 const ToneShape& shape) {
    std::array<Oscillator, kCount> oscillators;
    for (std::size_t k = 0; k < kCount; ++k) {
        oscillators[k] = shape.start(partials[k], block);
    }
    // Spelled out per partial: a loop here is not unrolled at -O2 and leaves them in memory.
    const auto step = [&]<std::size_t... k>(std::index_sequence<k...>) {
        double s = 0.0;
        ((s += oscillators[k].sample(), oscillators[k].template advance<kGlide>()), ...);
        return s;
    };
    for (long long j = 0; j < n; ++j) {
        sum[j] += step(std::make_index_sequence<kCount>{});
    }
}

template <bool kGlide>
void addGroup(double* sum, long long n, long long block, const Partial* partials, std::size_t count,
              const ToneShape& shape) {
    switch (count) {
    case 1:
        return addPartials<kGlide, 1>(sum, n, block, partials, shape);
    case 2:
        return addPartials<kGlide, 2>(sum, n, block, partials, shape);
    case 3:
        return addPartials<kGlide, 3>(sum, n, block, partials, shape);
    default:
        return addPartials<kGlide, kGroup>(sum, n, block, partials, shape);
    }
}

template <bool kGlide>
void mixTone(std::vector<double>& samples, long long first, long long from, long long to,
             const ToneShape& shape) {
    const ToneOptions& options = shape.options;
    const std::vector<Partial>& partials = options.partials;
    std::array<double, kBlock> sum;
    // Copied out: stores into the buffer would otherwise reload them on every sample.
    const double attack = options.attack;
    const double drive = options.drive;
    const double gain = options.gain;
    const double duration = shape.duration;
    const double rel = shape.rel;
    double* const out = samples.data();
    for (long long block = from - from % kBlock; block < to; block += kBlock) {
        // The head of a block cut off by the buffer's start is computed but not heard.
        const long long n = std::min(kBlock, to - block);
        std::fill_n(sum.begin(), n, 0.0);
        // Added in list order, a group at a time, as the formula sums them.
        for (std::size_t k = 0; k < partials.size(); k += kGroup) {
            addGroup<kGlide>(sum.data(), n, block, partials.data() + k,
                             std::min(kGroup, partials.size() - k), shape);
        }
        const long long lo = std::max(block, from);
        const long long hi = block + n;
        // Most blocks lie between the attack and the release, where the envelope is 1.
        const bool steady = static_cast<double>(lo) / kSampleRate >= attack &&
                            !(duration - static_cast<double>(hi - 1) / kSampleRate < rel);
        for (long long i = lo; i < hi; ++i) {
            double s = sum[static_cast<std::size_t>(i - block)];
            if (drive > 0.0) {
                s = softClip(s * drive);
            }
            double env = 1.0;
            if (!steady) {
                const double t = static_cast<double>(i) / kSampleRate;
                env = t < attack ? t / attack : 1.0;
                if (duration - t < rel) {
                    env *= std::max(0.0, (duration - t) / rel);
                }
            }
            out[first + i] += s * env * gain;
        }
    }
}

} // namespace

double softClip(double x) {
    if (x > 20.0) {
        return 1.0;
    }
    if (x < -20.0) {
        return -1.0;
    }
    const double e = std::exp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

long long roundToSamples(double seconds) {
    return std::llround(seconds * kSampleRate);
}

std::size_t bufferSamples(double seconds) {
    return static_cast<std::size_t>(std::max(0LL, roundToSamples(seconds)));
}

Buf::Buf(double seconds) : samples(bufferSamples(seconds), 0.0) {}

void Buf::tone(double start, double duration, double frequency, const ToneOptions& options) {
    const long long first = roundToSamples(start);
    const long long count = roundToSamples(duration);
    const double f1 = options.freqEnd.value_or(frequency);
    const double rel = options.release ? *options.release
                       : options.decay ? std::min(duration / 3.0, 0.3)
                                       : 0.02;
    const ToneShape shape{duration, frequency, f1, rel, options};
    const auto length = static_cast<long long>(samples.size());

    // A tone starting before the buffer loses its head, like one running past it its tail.
    const long long from = std::max(0LL, -first);
    const long long to = std::min(count, length - first);
    if (from >= to) {
        return;
    }
    if (f1 != frequency) {
        mixTone<true>(samples, first, from, to, shape);
    } else {
        mixTone<false>(samples, first, from, to, shape);
    }
}

QByteArray Buf::toWav() {
    const std::size_t n = samples.size();

    // Measured before the fade so the fade cannot lower it; a NaN poisons it on purpose.
    double peak = 0.0;
    for (double x : samples) {
        const double a = std::fabs(x);
        if (std::isnan(a)) {
            peak = std::numeric_limits<double>::quiet_NaN();
            break;
        }
        peak = std::max(peak, a);
    }
    const double scale = peak > 0.0 ? 0.9 / peak : 0.0;

    const std::size_t fade = std::min(kFadeSamples, n);
    for (std::size_t i = 0; i < fade; ++i) {
        samples[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(kFadeSamples);
    }

    const auto dataSize = static_cast<std::uint32_t>(2 * n);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(44 + dataSize));
    out.append("RIFF", 4);
    appendLe(out, dataSize + 36, 4);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe(out, 16, 4);
    appendLe(out, 1, 2); // integer PCM
    appendLe(out, 1, 2); // mono
    appendLe(out, kSampleRate, 4);
    appendLe(out, kSampleRate * 2, 4); // byte rate
    appendLe(out, 2, 2);               // block align
    appendLe(out, 16, 2);              // bits per sample
    out.append("data", 4);
    appendLe(out, dataSize, 4);
    // Written in place: appending two bytes at a time costs as much as the render.
    out.resize(static_cast<qsizetype>(44 + dataSize));
    char* pcm = out.data() + 44;
    for (double x : samples) {
        const auto v = static_cast<std::uint16_t>(toPcm(x * scale * 32767.0));
        *pcm++ = static_cast<char>(v & 0xFFu);
        *pcm++ = static_cast<char>(v >> 8);
    }
    return out;
}

double _n(std::string_view note) {
    if (note.size() < 2) {
        throw std::invalid_argument("note needs a letter and an octave");
    }
    int offset = 0;
    switch (note.front()) {
    case 'C':
        offset = -9;
        break;
    case 'D':
        offset = -7;
        break;
    case 'E':
        offset = -5;
        break;
    case 'F':
        offset = -4;
        break;
    case 'G':
        offset = -2;
        break;
    case 'A':
        offset = 0;
        break;
    case 'B':
        offset = 2;
        break;
    default:
        throw std::invalid_argument("note letter must be one of C D E F G A B");
    }
    int octave = 0;
    for (char c : note.substr(1)) {
        if (c < '0' || c > '9' || octave > 100) {
            throw std::invalid_argument("octave must be a decimal number");
        }
        octave = octave * 10 + (c - '0');
    }
    return 440.0 * std::pow(2.0, (offset + 12 * octave - 48) / 12.0);
}

} // namespace velmora::detail
