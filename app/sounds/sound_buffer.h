#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>
#include <vector>

namespace velmora::detail {

inline constexpr int kSampleRate = 22050;
inline constexpr double kTwoPi = 6.283185307179586;

// One partial of a tone: a multiple of the base frequency, its weight, and how much
// faster than the tone it decays.
struct Partial {
    double ratio;
    double amplitude;
    double decayScale;
};

struct ToneOptions {
    double attack = 0.005;
    std::optional<double> decay = std::nullopt;
    double drive = 0.0;
    std::optional<double> freqEnd = std::nullopt;
    double gain = 0.6;
    std::vector<Partial> partials = {{1.0, 1.0, 1.0}};
    // When unset: 0.02 s for a steady tone, min(duration / 3, 0.3 s) for a decaying one.
    std::optional<double> release = std::nullopt;
};

// Mono sample buffer at 22050 Hz; values are unbounded until toWav normalises them.
class Buf {
public:
    // round(seconds * 22050) samples of silence.
    explicit Buf(double seconds);

    // Mixes one tone in; whatever falls outside the buffer is dropped. Each partial runs as an
    // oscillator recurrence rather than a sine per sample: the same samples to within 1e-9.
    void tone(double start, double duration, double frequency, const ToneOptions& options = {});
    // A 16-bit mono PCM WAV file peaking at 90 % of full scale; fades the last 40 ms of
    // the buffer out in place.
    QByteArray toWav();

    std::vector<double> samples;
};

// The saturation of a driven tone: tanh written out; the cut-offs keep e^(2x) from overflowing.
double softClip(double x);

// Round half away from zero, the rule for every seconds-to-samples conversion.
long long roundToSamples(double seconds);
// The length of a buffer of that many seconds; none for a negative time.
std::size_t bufferSamples(double seconds);

// Frequency in Hz of a note such as "A4" or "C6" (no sharps or flats). Throws
// std::invalid_argument for anything else; only recipe literals reach it.
double _n(std::string_view note);

} // namespace velmora::detail
