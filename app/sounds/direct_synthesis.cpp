/*
 * Evaluates each partial's sine, decay, clipping and envelope afresh at every sample, carrying
 * nothing from one sample to the next. mixDirectly sizes the buffer and adds the tones in list
 * order.
 */
#include "direct_synthesis.h"

#include <algorithm>
#include <cmath>

namespace velmora::detail {

void mixToneDirectly(Buf& b, const Tone& tone) {
    const ToneOptions& o = tone.options;
    const long long first = roundToSamples(tone.start);
    const long long count = roundToSamples(tone.duration);
    const double f0 = tone.frequency;
    const double f1 = o.freqEnd.value_or(f0);
    const double rel = o.release ? *o.release : o.decay ? std::min(tone.duration / 3.0, 0.3) : 0.02;
    const auto length = static_cast<long long>(b.samples.size());

    // A tone starting at -0.1 s has first = -2205, so i begins at 2205 and phase and envelope
    // carry on as if the head had sounded.
    for (long long i = std::max(0LL, -first); i < count && first + i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Integral of a frequency moving linearly from f0 to f1: over the whole duration it makes
        // duration * (f0 + f1) / 2 turns.
        const double phase = kTwoPi * (f0 * t + (f1 - f0) * t * t / (2.0 * tone.duration));
        double s = 0.0;
        for (const Partial& p : o.partials) {
            const double d = o.decay ? std::exp(-p.decayScale * t / *o.decay) : 1.0;
            s += p.amplitude * d * std::sin(p.ratio * phase);
        }
        if (o.drive > 0.0) {
            s = softClip(s * o.drive);
        }
        double env = t < o.attack ? t / o.attack : 1.0;
        if (tone.duration - t < rel) {
            env *= std::max(0.0, (tone.duration - t) / rel);
        }
        b.samples[static_cast<std::size_t>(first + i)] += s * env * o.gain;
    }
}

Buf mixDirectly(const Score& score) {
    Buf b(score.seconds);
    for (const Tone& t : score.tones) {
        mixToneDirectly(b, t);
    }
    return b;
}

} // namespace velmora::detail
