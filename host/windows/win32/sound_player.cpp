/*
 * Loops one sound at a time through a function pointer, PlaySoundW unless the constructor is given
 * another.
 */
#include "sound_player.h"

#include <mmsystem.h>

namespace velmora::win32 {

// Fails the build if the header's literal and the system's flags differ.
static_assert(SoundPlayer::kLoopFlags == (SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT));

SoundPlayer::SoundPlayer(PlaySoundFunction playSound) : _playSound(playSound) {}

SoundPlayer::SoundPlayer() : SoundPlayer(&PlaySoundW) {}

void SoundPlayer::loop(const std::wstring& path) {
    _playSound(path.c_str(), nullptr, kLoopFlags);
}

void SoundPlayer::stop() {
    // A null name ends the current sound.
    _playSound(nullptr, nullptr, 0);
}

} // namespace velmora::win32
