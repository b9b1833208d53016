#pragma once

#include "catalogue/sound_catalogue.h"
#include "sound_score.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

namespace velmora {

// One built-in alarm sound: its catalogue entry and the recipe it is rendered from. Every
// instance lives in kAlarmSounds().
struct AlarmSound : SoundEntry {
    detail::Score (*score)();

    // A fresh buffer holding the whole sound; every call gives the same samples. Touches
    // nothing shared, so it may run on any thread.
    detail::Buf render() const;
    // A complete WAV file of the rendered sound.
    QByteArray wav() const;
    // Sample count * 1e6 / 22050, rounded toward zero; read off the score, nothing is rendered.
    std::chrono::microseconds length() const;
};

// The catalogue's sounds, in its order; built on first use.
const std::vector<AlarmSound>& kAlarmSounds();
// The sound with that id, or the default sound when none has it.
const AlarmSound& soundById(const QString& id);

} // namespace velmora
