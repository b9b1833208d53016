/*
 * Starts and stops a looping sound through a replaceable function pointer, which is PlaySoundW by
 * default.
 */
#include "play_sound_loop.h"

#include "text_conversion.h"

#include <mmsystem.h>

namespace velmora::win32 {

// Checks the header's literal against the system macros: 0x20000 + 0x8 + 0x2 + 0x1 = 0x2000B.
static_assert(PlaySoundLoop::kLoopFlags == (SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT));

PlaySoundLoop::PlaySoundLoop() : PlaySoundLoop(&PlaySoundW) {}

PlaySoundLoop::PlaySoundLoop(PlaySoundFunction playSound) : _playSound(playSound) {}

void PlaySoundLoop::play(const std::string& path) {
    // Replaces whatever plays now.
    _playSound(wideFromUtf8(path).c_str(), nullptr, kLoopFlags);
}

void PlaySoundLoop::stop() {
    // A null name stops the sound that is playing.
    _playSound(nullptr, nullptr, 0);
}

} // namespace velmora::win32
