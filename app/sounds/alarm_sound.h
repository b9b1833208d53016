#pragma once

#include "sound_buffer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

namespace velmora {

enum class SoundMood { urgent, steady, calm };

// One built-in alarm sound; every instance lives in kAlarmSounds().
struct AlarmSound {
    QString id;
    QString displayName;
    SoundMood mood;
    detail::Buf (*render)();

    // A complete WAV file of the rendered sound.
    QByteArray wav() const;
    // Renders again; sample count * 1e6 / 22050, rounded toward zero.
    std::chrono::microseconds length() const;
};

// The 20 sounds, in table order; built on first use.
const std::vector<AlarmSound>& kAlarmSounds();
// The sound with that id, or "triple" when none has it.
const AlarmSound& soundById(const QString& id);

} // namespace velmora
