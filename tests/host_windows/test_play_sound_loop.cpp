#include "check.h"
#include "play_sound_loop.h"
#include "recorded_play_sound.h"
#include "text_conversion.h"

#include <mmsystem.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace velmora::test;
using velmora::win32::PlaySoundLoop;

namespace {

void put(std::vector<uint8_t>& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put(std::vector<uint8_t>& bytes, const char* text) {
    for (; *text; ++text)
        bytes.push_back(static_cast<uint8_t>(*text));
}

// A quarter second of 440 Hz, 16-bit mono PCM, in the temporary folder.
std::wstring writeTone() {
    constexpr uint32_t rate = 22050;
    constexpr uint32_t samples = rate / 4;
    std::vector<uint8_t> wav;
    put(wav, "RIFF");
    put(wav, 36 + samples * 2, 4);
    put(wav, "WAVEfmt ");
    put(wav, 16, 4);
    put(wav, 1, 2); // PCM
    put(wav, 1, 2); // mono
    put(wav, rate, 4);
    put(wav, rate * 2, 4);
    put(wav, 2, 2);
    put(wav, 16, 2);
    put(wav, "data");
    put(wav, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const double phase = 2.0 * 3.14159265358979 * 440.0 * i / rate;
        put(wav, static_cast<uint16_t>(static_cast<int16_t>(16000.0 * std::sin(phase))), 2);
    }
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"velmora tone \u00e9.wav";
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return {};
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
    return path;
}

} // namespace

CHECK_CASE(soundLoopsAFileWithoutADefaultSoundAndStops) {
    recordedPlaySounds().clear();
    PlaySoundLoop loop(&recordPlaySound);
    loop.play("C:\\Users\\Mar\xc3\xad"
              "a\\alarm.wav");
    loop.stop();
    const std::vector<PlaySoundCall>& calls = recordedPlaySounds();
    CHECK_EQ(calls.size(), size_t(2));
    if (calls.size() != 2)
        return;
    CHECK_EQ(calls[0].sound, std::wstring(L"C:\\Users\\Mar\u00eda\\alarm.wav"));
    CHECK(calls[0].module == nullptr);
    CHECK_EQ(calls[0].flags, static_cast<DWORD>(0x2000B));
    CHECK(calls[1].nullSound);
    CHECK(calls[1].module == nullptr);
    CHECK_EQ(calls[1].flags, static_cast<DWORD>(0));
}

// The test's wrapper records the speaker: the quarter-second tone must be heard repeating for
// well over a second of the 3 s it is left to loop.
CHECK_CASE(soundLoopsThroughThePlatformUntilStopped) {
    const std::wstring tone = writeTone();
    CHECK(!tone.empty());
    // The first use of the audio driver in a fresh Wine prefix takes a moment.
    CHECK(waveOutGetNumDevs() > 0);
    PlaySoundLoop loop;
    loop.play(velmora::win32::utf8FromWide(tone.c_str()));
    Sleep(3000);
    loop.stop();
    DeleteFileW(tone.c_str());
}
