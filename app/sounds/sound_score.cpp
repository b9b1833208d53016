/*
 * Turns score data into samples by handing each tone to Buf::tone.
 */
#include "sound_score.h"

namespace velmora::detail {

Buf Score::mix() const {
    Buf b(seconds);
    for (const Tone& t : tones) {
        b.tone(t.start, t.duration, t.frequency, t.options);
    }
    return b;
}

} // namespace velmora::detail
