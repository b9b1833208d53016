#pragma once

#include "sound_buffer.h"

#include <vector>

namespace velmora::detail {

struct Tone {
    double start;
    double duration;
    double frequency;
    ToneOptions options;
};

// A sound as data: its length and its tones in mixing order. Writing one down synthesizes
// nothing; mixing it does.
struct Score {
    explicit Score(double seconds) : seconds(seconds) {}

    void tone(double start, double duration, double frequency, const ToneOptions& options = {}) {
        tones.push_back({start, duration, frequency, options});
    }
    // A fresh buffer with every tone mixed in, in order.
    Buf mix() const;

    double seconds;
    std::vector<Tone> tones;
};

} // namespace velmora::detail
