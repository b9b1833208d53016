#pragma once

#include "sound_loop.h"

#include <QSoundEffect>

namespace velmora {

// The WAV loop through Qt's sound effect on the default output.
class SoundEffectLoop : public SoundLoop {
public:
    SoundEffectLoop();

    void play(const std::string& path) override;
    void stop() override;

private:
    QSoundEffect _effect;
};

} // namespace velmora
