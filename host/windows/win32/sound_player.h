#pragma once

#include <windows.h>

#include <string>

namespace velmora::win32 {

// Loops a WAV file asynchronously; a file that is missing or cannot be played plays nothing
// (no default sound either).
class SoundPlayer {
public:
    using PlaySoundFunction = BOOL(WINAPI*)(LPCWSTR sound, HMODULE module, DWORD flags);

    // SND_FILENAME | SND_ASYNC | SND_LOOP | SND_NODEFAULT
    static constexpr DWORD kLoopFlags = 0x2000B;

    explicit SoundPlayer(PlaySoundFunction playSound);
    SoundPlayer();

    // Replaces whatever plays now.
    void loop(const std::wstring& path);
    void stop();

private:
    PlaySoundFunction _playSound;
};

} // namespace velmora::win32
