#include "check.h"
#include "core_audio_volume.h"

#include <windows.h>

#include <objbase.h>

using velmora::VolumeLevel;
using velmora::win32::CoreAudioVolume;

// Wine has a speaker (the test's PulseAudio null sink) but answers E_NOTIMPL when the master
// volume is set: the change fails and the volume stays as it was.
CHECK_CASE(coreAudioRefusalUnderWineLeavesTheVolumeUnchanged) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CoreAudioVolume volume;
        const std::optional<VolumeLevel> before = volume.read();
        CHECK(before.has_value());
        if (before) {
            volume.unmuteAt(0.3f);
            const std::optional<VolumeLevel> during = volume.read();
            CHECK(during.has_value());
            CHECK_EQ(during.value_or(VolumeLevel{-1.0f, true}).volume, before->volume);
            volume.restore({0.6f, true});
            CHECK_EQ(volume.read().value_or(VolumeLevel{-1.0f, true}).volume, before->volume);
        }
    }
    CoUninitialize();
}
