#pragma once

#include "sound_loop.h"

#include <QSoundEffect>

#include <memory>

namespace velmora {

// The WAV loop through Qt's sound effect on the default output.
class SoundEffectLoop : public SoundLoop {
public:
    SoundEffectLoop();
    ~SoundEffectLoop() override;

    void play(const std::string& path) override;
    void stop() override;

private:
    // One effect per start: Qt 6.4's effect falls silent after a few stops and starts of the
    // same object, and may end an endless loop early.
    std::unique_ptr<QSoundEffect> _effect;
};

} // namespace velmora
