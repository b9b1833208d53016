#include "sound_effect_loop.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

namespace velmora {

SoundEffectLoop::SoundEffectLoop() = default;

SoundEffectLoop::~SoundEffectLoop() {
    if (_effect)
        _effect->stop();
}

void SoundEffectLoop::play(const std::string& path) {
    stop();
    // Without an output the effect claims to play while nothing is heard.
    if (QMediaDevices::audioOutputs().isEmpty())
        return;
    _effect = std::make_unique<QSoundEffect>();
    QSoundEffect* effect = _effect.get();
    effect->setLoopCount(QSoundEffect::Infinite);
    // Until it is stopped the sound goes on, even where the effect itself ends its loop.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying() && effect->status() == QSoundEffect::Ready)
            effect->play();
    });
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    effect->play(); // starts once the file is loaded
}

void SoundEffectLoop::stop() {
    if (!_effect)
        return;
    QSoundEffect* effect = _effect.release();
    QObject::disconnect(effect, &QSoundEffect::playingChanged, effect, nullptr);
    effect->stop();
    // Its audio stream is still winding down: let the event loop end it.
    effect->deleteLater();
}

} // namespace velmora
