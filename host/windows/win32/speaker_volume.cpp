/*
 * Changes the speaker and later undoes it, with _volumeSaved marking whether an undo is pending.
 * Only the first set saves the user's level: from 0.3, setting 0.8 and then 1.0 still restores
 * 0.3.
 */
#include "speaker_volume.h"

namespace velmora::win32 {

bool SpeakerVolume::set(float volume) {
    const std::unique_ptr<AudioEndpoint> endpoint = _source.open();
    if (!endpoint)
        return false;
    if (!_volumeSaved) {
        // A refused reading keeps the field's current value, at first 1.0 and not muted.
        _savedVolume = endpoint->volume().value_or(_savedVolume);
        _savedMute = endpoint->muted().value_or(_savedMute);
        _volumeSaved = true;
    }
    // Both calls run before their results are combined, so a refused unmute does not skip the
    // volume.
    const bool unmuted = endpoint->setMuted(false);
    const bool volumeSet = endpoint->setVolume(volume);
    return unmuted && volumeSet;
}

void SpeakerVolume::restore() {
    if (!_volumeSaved)
        return;
    // Forgotten even when the speaker cannot be reached: a later change saves afresh.
    _volumeSaved = false;
    const std::unique_ptr<AudioEndpoint> endpoint = _source.open();
    if (!endpoint)
        return;
    endpoint->setVolume(_savedVolume);
    endpoint->setMuted(_savedMute);
}

} // namespace velmora::win32
