/*
 * Writes each built-in sound down as a Score: a length in seconds and tones with start, duration,
 * frequency and options. The partial tables are timbres the recipes draw on, and arpeggio serves
 * the recipes that are a plain run of notes. Nothing is rendered here. Tones may overlap, since
 * mixing adds them up, but whatever runs past the score's length is lost.
 */
#include "sound_recipes.h"

#include "split_mix.h"

#include <array>
#include <initializer_list>

namespace velmora::detail {

namespace {

using Partials = std::vector<Partial>;

const Partials& bell() {
    static const Partials p{{1.0, 1.0, 1.0}, {2.0, 0.5, 1.6}, {2.76, 0.35, 2.2}, {5.4, 0.15, 3.5}};
    return p;
}
const Partials& swell() {
    static const Partials p{{1.0, 1.0, 1.0}, {2.0, 0.15, 1.0}};
    return p;
}
const Partials& harp() {
    static const Partials p{{1.0, 1.0, 1.0}, {2.0, 0.4, 1.8}, {3.0, 0.15, 2.5}};
    return p;
}
const Partials& musicBox() {
    static const Partials p{{1.0, 1.0, 1.0}, {3.0, 0.2, 3.0}, {5.2, 0.08, 5.0}};
    return p;
}
const Partials& kalimba() {
    static const Partials p{{1.0, 1.0, 1.0}, {5.9, 0.18, 5.0}, {2.0, 0.1, 2.0}};
    return p;
}
const Partials& marimba() {
    static const Partials p{{1.0, 1.0, 1.0}, {4.0, 0.25, 4.0}, {9.2, 0.08, 8.0}};
    return p;
}
const Partials& pulse() {
    static const Partials p{{1.0, 1.0, 1.0}, {2.0, 0.2, 1.0}};
    return p;
}
// The 1.5 ratio is not a whole harmonic: on a 220 Hz base the parts lie at 220, 330 and 440 Hz,
// and the sum repeats at 110 Hz.
const Partials& klaxon() {
    static const Partials p{{1.0, 1.0, 1.0}, {1.5, 0.6, 1.0}, {2.0, 0.5, 1.0}};
    return p;
}
const Partials& siren() {
    static const Partials p{{1.0, 1.0, 1.0}, {3.0, 0.3, 1.0}};
    return p;
}
const Partials& yelp() {
    static const Partials p{{1.0, 1.0, 1.0}, {3.0, 0.35, 1.0}};
    return p;
}

// One tone per note, `step` seconds apart, all sharing the same options.
Score arpeggio(double seconds, std::initializer_list<const char*> notes, double step,
               double duration, const ToneOptions& options) {
    // Notes longer than the step ring into each other. Three notes with step 0.25 and duration 1.4
    // end at 0.5 + 1.4 = 1.9 s, so seconds must be at least that to keep the last tail.
    Score b(seconds);
    int k = 0;
    for (const char* note : notes) {
        b.tone(step * k, duration, _n(note), options);
        ++k;
    }
    return b;
}

} // namespace

Score scoreYelp() {
    // Nine sweeps of 0.32 s fill the 2.88 s exactly; changing the count or the step means changing
    // the length too.
    Score b(2.88);
    // The explicit 1 ms release replaces the 20 ms default, which would widen the dip where one
    // sweep meets the next.
    const ToneOptions o{
        .attack = 0.001, .drive = 2.2, .freqEnd = 1700.0, .partials = yelp(), .release = 0.001};
    for (int k = 0; k < 9; ++k) {
        b.tone(0.32 * k, 0.32, 700.0, o);
    }
    return b;
}

Score scoreWail() {
    Score b(3.0);
    ToneOptions o{.attack = 0.001, .drive = 1.6, .partials = siren(), .release = 0.001};
    o.freqEnd = 1400.0;
    b.tone(0.0, 1.5, 600.0, o);
    // The score has copied the options of the first tone, so changing them here affects only the
    // second, which starts at the 1400 Hz the first one reached.
    o.freqEnd = 600.0;
    b.tone(1.5, 1.5, 1400.0, o);
    return b;
}

Score scoreHilo() {
    Score b(3.6);
    const ToneOptions o{.attack = 0.003, .drive = 1.8, .partials = siren(), .release = 0.003};
    for (int k = 0; k < 8; ++k) {
        b.tone(0.45 * k, 0.45, k % 2 == 0 ? 960.0 : 770.0, o);
    }
    return b;
}

Score scoreBeeps() {
    // The last beep ends at 0.45 + 0.09 = 0.54 s; the rest is the pause before a looped file
    // starts over.
    Score b(1.1);
    for (int k = 0; k < 4; ++k) {
        b.tone(0.15 * k, 0.09, 2000.0, {.drive = 2.0});
    }
    return b;
}

Score scoreKlaxon() {
    // Three periods of 0.75 s, each 0.5 s of sound and 0.25 s of silence, so the rhythm holds
    // across a loop.
    Score b(2.25);
    const ToneOptions o{.drive = 3.0, .partials = klaxon()};
    for (int k = 0; k < 3; ++k) {
        b.tone(0.75 * k, 0.5, 220.0, o);
    }
    return b;
}

Score scoreRising() {
    Score b(1.0);
    for (int k = 0; k < 5; ++k) {
        b.tone(0.12 * k, 0.11, 600.0 + 150.0 * k, {.drive = 1.5});
    }
    return b;
}

Score scorePulse() {
    Score b(2.8);
    const ToneOptions o{.attack = 0.05, .partials = pulse(), .release = 0.08};
    for (int k = 0; k < 4; ++k) {
        b.tone(0.7 * k, 0.35, 880.0, o);
    }
    return b;
}

Score scoreTriple() {
    Score b(1.5);
    // The literal 1046.5 Hz, a hair below _n("C6").
    for (int k = 0; k < 3; ++k) {
        b.tone(0.2 * k, 0.12, 1046.5, {.attack = 0.01, .release = 0.03});
    }
    return b;
}

Score scoreDingdong() {
    Score b(2.6);
    // With a decay and no release set, the final fade is min(1.6 / 3, 0.3) = 0.3 s.
    b.tone(0.0, 1.6, _n("E5"), {.decay = 0.8, .partials = bell()});
    b.tone(0.6, 1.9, _n("C5"), {.decay = 0.9, .partials = bell()});
    return b;
}

Score scoreChime3() {
    return arpeggio(2.2, {"C5", "E5", "G5"}, 0.25, 1.4, {.decay = 0.6, .partials = bell()});
}

Score scoreSonar() {
    Score b(3.0);
    for (int k = 0; k < 3; ++k) {
        b.tone(k, 0.9, 1200.0, {.attack = 0.002, .decay = 0.3});
        // A fainter echo a quarter second after each ping, at gain 0.25 against the default 0.6.
        b.tone(k + 0.25, 0.6, 1200.0, {.decay = 0.2, .gain = 0.25});
    }
    return b;
}

Score scoreTwobell() {
    // The fourth strike starts at 1.5 s and lasts 0.9 s, so the buffer's end cuts its tail at 2.0
    // s.
    Score b(2.0);
    const ToneOptions o{.decay = 0.4, .partials = bell()};
    for (int k = 0; k < 4; ++k) {
        b.tone(0.5 * k, 0.9, _n(k % 2 == 0 ? "A5" : "E5"), o);
    }
    return b;
}

Score scoreSoftchimes() {
    return arpeggio(3.2, {"C5", "D5", "E5", "G5", "A5", "G5", "E5", "D5"}, 0.22, 1.4,
                    {.decay = 1.0, .gain = 0.4, .partials = bell()});
}

Score scoreMarimba() {
    return arpeggio(2.4, {"G4", "B4", "D5", "G5", "D5", "B4"}, 0.25, 0.8,
                    {.decay = 0.35, .partials = marimba()});
}

Score scoreMusicbox() {
    return arpeggio(3.2, {"C6", "E6", "G6", "E6", "D6", "F6", "A6", "G6"}, 0.25, 0.9,
                    {.decay = 0.5, .gain = 0.5, .partials = musicBox()});
}

Score scoreKalimba() {
    return arpeggio(2.8, {"C5", "E5", "G5", "B5", "A5", "G5"}, 0.3, 1.0,
                    {.decay = 0.45, .partials = kalimba()});
}

Score scoreToll() {
    Score b(3.0);
    b.tone(0.0, 2.9, _n("G3"), {.decay = 1.6, .partials = bell()});
    return b;
}

Score scoreHarp() {
    return arpeggio(3.2, {"C4", "D4", "E4", "G4", "A4", "C5", "D5", "E5", "G5", "A5", "C6"}, 0.08,
                    1.8, {.decay = 0.9, .gain = 0.45, .partials = harp()});
}

Score scoreWindchimes() {
    static constexpr std::array notes{"C6", "D6", "E6", "G6", "A6", "C7"};
    Score b(3.6);
    SplitMix64 random(7); // fresh per call, so every render strikes the same pattern
    double t = 0.0;
    // Strikes start before 2.4 s and last 1.2 s, so even the latest ends within the 3.6 s.
    while (t < 2.4) {
        const char* note = notes[random.below(notes.size())];
        // The draws are separate statements because their order (note, gain, gap) decides the
        // pattern; swapping or adding one changes every later strike.
        const double r1 = random.unit();
        b.tone(t, 1.2, _n(note), {.decay = 0.7, .gain = 0.25 + 0.2 * r1, .partials = bell()});
        const double r2 = random.unit();
        // The gap lies between 0.12 and 0.37 s, so the loop always moves forward.
        t = t + 0.12 + 0.25 * r2;
    }
    return b;
}

Score scoreSwell() {
    Score b(3.6);
    // Of each 3 s tone, 1.2 s rises and 1.2 s falls, leaving 0.6 s at full level.
    const ToneOptions o{.attack = 1.2, .gain = 0.3, .partials = swell(), .release = 1.2};
    for (const char* note : {"C4", "E4", "G4", "C5"}) {
        b.tone(0.0, 3.0, _n(note), o);
    }
    return b;
}

} // namespace velmora::detail
