#pragma once

#include "sound_loop.h"

#include <windows.h>

namespace velmora::win32 {

// Loops a WAV file with PlaySoundW, asynchronously; a file that is missing or cannot be played
// plays nothing, not even the default sound.
class PlaySoundLoop : public SoundLoop {
public:
    using PlaySoundFunction = BOOL(WINAPI*)(LPCWSTR sound, HMODULE module, DWORD flags);

    // SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT
    static constexpr DWORD kLoopFlags = 0x2000B;

    PlaySoundLoop();
    // Tests put a recorder in the system's place.
    explicit PlaySoundLoop(PlaySoundFunction playSound);

    void play(const std::string& path) override;
    void stop() override;

private:
    PlaySoundFunction _playSound;
};

} // namespace velmora::win32
