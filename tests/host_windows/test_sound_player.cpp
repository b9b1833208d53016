#include "check.h"
#include "sound_player.h"

#include <mmsystem.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace velmora::win32;

namespace {

struct PlaySoundCall {
    std::wstring sound;
    bool nullSound;
    HMODULE module;
    DWORD flags;
};

std::vector<PlaySoundCall> recordedCalls;

BOOL WINAPI recordPlaySound(LPCWSTR sound, HMODULE module, DWORD flags) {
    recordedCalls.push_back({sound ? sound : L"", sound == nullptr, module, flags});
    return TRUE;
}

void put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A quarter second of 440 Hz, 16-bit mono PCM.
std::wstring writeTone() {
    constexpr uint32_t rate = 22050;
    constexpr uint32_t samples = rate / 4;
    std::vector<uint8_t> wav;
    for (char c : std::string("RIFF"))
        wav.push_back(static_cast<uint8_t>(c));
    put(wav, 36 + samples * 2, 4);
    for (char c : std::string("WAVEfmt "))
        wav.push_back(static_cast<uint8_t>(c));
    put(wav, 16, 4);
    put(wav, 1, 2);
    put(wav, 1, 2);
    put(wav, rate, 4);
    put(wav, rate * 2, 4);
    put(wav, 2, 2);
    put(wav, 16, 2);
    for (char c : std::string("data"))
        wav.push_back(static_cast<uint8_t>(c));
    put(wav, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const double phase = 2.0 * 3.14159265358979 * 440.0 * i / rate;
        put(wav, static_cast<uint16_t>(static_cast<int16_t>(16000.0 * std::sin(phase))), 2);
    }
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"velmora_tone.wav";
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return {};
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
    return path;
}

} // namespace

CHECK_CASE(soundLoopsAFileWithoutADefaultSoundAndStops) {
    recordedCalls.clear();
    SoundPlayer player(&recordPlaySound);
    player.loop(L"C:\\Users\\Mar\u00eda\\alarm.wav");
    player.stop();
    CHECK_EQ(recordedCalls.size(), size_t(2));
    if (recordedCalls.size() != 2)
        return;
    CHECK_EQ(recordedCalls[0].sound, std::wstring(L"C:\\Users\\Mar\u00eda\\alarm.wav"));
    CHECK(recordedCalls[0].module == nullptr);
    CHECK_EQ(recordedCalls[0].flags, static_cast<DWORD>(0x2000B));
    CHECK(recordedCalls[1].nullSound);
    CHECK(recordedCalls[1].module == nullptr);
    CHECK_EQ(recordedCalls[1].flags, static_cast<DWORD>(0));
}

// The test's wrapper records the speaker: the quarter-second tone must be heard repeating for
// well over a second of the 3 s it is left to loop.
CHECK_CASE(soundLoopsThroughThePlatformUntilStopped) {
    const std::wstring tone = writeTone();
    CHECK(!tone.empty());
    // The first use of the audio driver in a fresh Wine prefix takes a moment.
    CHECK(waveOutGetNumDevs() > 0);
    SoundPlayer player;
    player.loop(tone);
    Sleep(3000);
    player.stop();
    // Stopped means silent from here on: the wrapper measures where the sound ends.
    Sleep(300);
    DeleteFileW(tone.c_str());
}
