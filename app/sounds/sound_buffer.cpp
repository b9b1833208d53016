#include "sound_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace velmora::detail {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::size_t kFadeSamples = 882; // 40 ms

// tanh written out; the cut-offs keep e^(2x) from overflowing.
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

void appendLe(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

std::int16_t toPcm(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    const double r = std::round(std::clamp(x, -32768.0, 32767.0));
    return static_cast<std::int16_t>(r);
}

} // namespace

long long roundToSamples(double seconds) {
    return std::llround(seconds * kSampleRate);
}

Buf::Buf(double seconds)
    : samples(static_cast<std::size_t>(std::max(0LL, roundToSamples(seconds))), 0.0) {}

void Buf::tone(double start, double duration, double frequency, const ToneOptions& options) {
    const long long first = roundToSamples(start);
    const long long count = roundToSamples(duration);
    const double f0 = frequency;
    const double f1 = options.freqEnd.value_or(f0);
    const double rel = options.release ? *options.release
                       : options.decay ? std::min(duration / 3.0, 0.3)
                                       : 0.02;
    const auto length = static_cast<long long>(samples.size());

    // A tone starting before the buffer loses its head, like one running past it its tail.
    for (long long i = std::max(0LL, -first); i < count && first + i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double phase = kTwoPi * (f0 * t + (f1 - f0) * t * t / (2.0 * duration));

        double s = 0.0;
        for (const Partial& p : options.partials) {
            const double d = options.decay ? std::exp(-p.decayScale * t / *options.decay) : 1.0;
            s += p.amplitude * d * std::sin(p.ratio * phase);
        }
        if (options.drive > 0.0) {
            s = softClip(s * options.drive);
        }

        double env = t < options.attack ? t / options.attack : 1.0;
        if (duration - t < rel) {
            env *= std::max(0.0, (duration - t) / rel);
        }
        samples[static_cast<std::size_t>(first + i)] += s * env * options.gain;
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
    for (double x : samples) {
        appendLe(out, static_cast<std::uint16_t>(toPcm(x * scale * 32767.0)), 2);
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
