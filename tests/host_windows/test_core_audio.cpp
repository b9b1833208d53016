#include "check.h"
#include "core_audio_endpoint.h"
#include "speaker_volume.h"

#include <windows.h>

#include <objbase.h>

using namespace velmora::win32;

// Wine has a speaker (the test's PulseAudio null sink) but answers E_NOTIMPL to the master
// volume: the change fails and the volume stays as it was.
CHECK_CASE(coreAudioRefusalUnderWineLeavesTheVolumeUnchanged) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CoreAudioSource source;
        const std::unique_ptr<AudioEndpoint> endpoint = source.open();
        CHECK(endpoint != nullptr);
        if (endpoint) {
            const std::optional<float> before = endpoint->volume();
            SpeakerVolume volume(source);
            CHECK(!volume.set(0.3f));
            CHECK(volume.volumeSaved());
            CHECK(endpoint->volume() == before);
            volume.restore();
            CHECK(!volume.volumeSaved());
            CHECK(endpoint->volume() == before);
        }
    }
    CoUninitialize();
}
