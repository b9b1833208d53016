/*
 * Finds the default speaker through Core Audio and wraps its volume interface. open goes from the
 * device enumerator to the default device to that device's volume control, and the resulting
 * object turns failed calls into nullopt or false. That object stays bound to the device found at
 * that moment, so following a change of default device takes a new open.
 */
#include "core_audio_endpoint.h"

#include "com_ref.h"

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

namespace velmora::win32 {

namespace {

class CoreAudioEndpoint : public AudioEndpoint {
public:
    explicit CoreAudioEndpoint(ComRef<IAudioEndpointVolume> volume) : _volume(std::move(volume)) {}

    std::optional<float> volume() override {
        float level = 0.0f;
        if (FAILED(_volume->GetMasterVolumeLevelScalar(&level)))
            return std::nullopt;
        return level;
    }

    std::optional<bool> muted() override {
        BOOL mute = FALSE;
        if (FAILED(_volume->GetMute(&mute)))
            return std::nullopt;
        return mute != FALSE;
    }

    bool setVolume(float volume) override {
        // The scalar must lie between 0.0 and 1.0; Core Audio refuses a value outside that range,
        // which comes back as false.
        return SUCCEEDED(_volume->SetMasterVolumeLevelScalar(volume, nullptr));
    }

    bool setMuted(bool muted) override {
        return SUCCEEDED(_volume->SetMute(muted ? TRUE : FALSE, nullptr));
    }

private:
    ComRef<IAudioEndpointVolume> _volume;
};

} // namespace

std::unique_ptr<AudioEndpoint> CoreAudioSource::open() {
    // The enumerator and the device are released on every return; only the volume reference moves
    // into the result.
    ComRef<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), enumerator.putVoid())))
        return nullptr;
    ComRef<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.put())))
        return nullptr;
    ComRef<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                volume.putVoid())))
        return nullptr;
    return std::make_unique<CoreAudioEndpoint>(std::move(volume));
}

} // namespace velmora::win32
