#pragma once

#include "sound_score.h"

namespace velmora::detail {

// The tone formula term by term: one sine, and with a decay one exponential, per partial per
// sample. Nothing in the app uses it; it is what the oscillators of Buf::tone are checked and
// measured against.
void mixToneDirectly(Buf& b, const Tone& tone);
Buf mixDirectly(const Score& score);

} // namespace velmora::detail
