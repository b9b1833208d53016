/*
 * Reads, changes and restores the default speaker's volume, opening the endpoint afresh in each
 * method. No level is stored here: the one that read returns has to be kept by the caller and
 * passed to restore. Without an endpoint, read answers nullopt and the other two return without a
 * change.
 */
#include "core_audio_volume.h"

#include "com_ref.h"

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

namespace velmora::win32 {

namespace {

// An empty reference stands for a failure at any of the three steps; references taken before it
// are released on return.
ComRef<IAudioEndpointVolume> openEndpoint() {
    ComRef<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), enumerator.putVoid())))
        return {};
    ComRef<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.put())))
        return {};
    ComRef<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                volume.putVoid())))
        return {};
    return volume;
}

} // namespace

std::optional<VolumeLevel> CoreAudioVolume::read() {
    const ComRef<IAudioEndpointVolume> endpoint = openEndpoint();
    if (!endpoint)
        return std::nullopt;
    // A value the endpoint does not give stays at its default: full volume, not muted.
    VolumeLevel level;
    float scalar = level.volume;
    // A scalar outside 0.0 to 1.0, or NaN, fails the comparisons: 1.2 would leave level.volume at
    // its default.
    if (SUCCEEDED(endpoint->GetMasterVolumeLevelScalar(&scalar)) && scalar >= 0.0f &&
        scalar <= 1.0f)
        level.volume = scalar;
    BOOL mute = FALSE;
    if (SUCCEEDED(endpoint->GetMute(&mute)))
        level.muted = mute != FALSE;
    return level;
}

void CoreAudioVolume::unmuteAt(float volume) {
    const ComRef<IAudioEndpointVolume> endpoint = openEndpoint();
    if (!endpoint)
        return;
    // The two calls are independent: a refused unmute does not keep the volume from being set.
    endpoint->SetMute(FALSE, nullptr);
    endpoint->SetMasterVolumeLevelScalar(volume, nullptr);
}

void CoreAudioVolume::restore(const VolumeLevel& level) {
    const ComRef<IAudioEndpointVolume> endpoint = openEndpoint();
    if (!endpoint)
        return;
    endpoint->SetMasterVolumeLevelScalar(level.volume, nullptr);
    endpoint->SetMute(level.muted ? TRUE : FALSE, nullptr);
}

} // namespace velmora::win32
