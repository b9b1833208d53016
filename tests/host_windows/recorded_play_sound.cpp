/*
 * Logs each call in one list for the whole process, keeping a null sound apart from an empty one.
 */
#include "recorded_play_sound.h"

namespace velmora::test {

std::vector<PlaySoundCall>& recordedPlaySounds() {
    static std::vector<PlaySoundCall> calls;
    return calls;
}

BOOL WINAPI recordPlaySound(LPCWSTR sound, HMODULE module, DWORD flags) {
    recordedPlaySounds().push_back({sound ? sound : L"", sound == nullptr, module, flags});
    return TRUE;
}

} // namespace velmora::test
