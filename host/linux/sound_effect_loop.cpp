#include "sound_effect_loop.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

namespace velmora {

SoundEffectLoop::SoundEffectLoop() {
    _effect.setLoopCount(QSoundEffect::Infinite);
}

void SoundEffectLoop::play(const std::string& path) {
    _effect.stop();
    // Without an output the effect claims to play while nothing is heard.
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    const QUrl source = QUrl::fromLocalFile(QString::fromStdString(path));
    if (_effect.source() != source)
        _effect.setSource(source);
    _effect.play();
}

void SoundEffectLoop::stop() {
    _effect.stop();
}

} // namespace velmora
