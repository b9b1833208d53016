#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Stands in for PlaySoundW and remembers every call.
namespace velmora::test {

struct PlaySoundCall {
    std::wstring sound;
    bool nullSound;
    HMODULE module;
    DWORD flags;
};

std::vector<PlaySoundCall>& recordedPlaySounds();
BOOL WINAPI recordPlaySound(LPCWSTR sound, HMODULE module, DWORD flags);

} // namespace velmora::test
