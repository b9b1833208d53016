/*
 * Previews a sound through the host: play waits for the library's file, marks the sound as
 * playing, starts the host and then arms a timer that calls stop.
 */
#include "sounds/sound_preview.h"

#include "core/native.h"
#include "sounds/alarm_sound.h"

#include <QPointer>

namespace velmora {

namespace {
constexpr std::chrono::microseconds kShortestPreview = std::chrono::seconds(3);
}

SoundPreview::SoundPreview(SoundLibrary& library, TimerClock& clock, QObject* parent)
    : QObject(parent), _library(library), _clock(clock) {}

QCoro::Task<std::optional<QString>> SoundPreview::play(QString soundId, double volume) {
    _previewTimer.reset();
    const QPointer<SoundPreview> alive(this);
    const SoundFile file = co_await _library.ensure(soundId);
    // The player may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!alive)
        co_return QStringLiteral("The preview was closed.");
    if (!file.ok())
        co_return file.error;
    _setPlaying(soundId);
    co_await Native::previewStart(file.path, volume);

    // The host loops the file, so a short sound is heard several times.
    const auto length = std::max(soundById(soundId).length(), kShortestPreview);
    // The larger of the two wins: 1.1 s becomes 3 s, while 3.6 s stays.
    _previewTimer = _clock.after(length, [this] { stop(); });
    co_return std::nullopt;
}

void SoundPreview::stop() {
    _previewTimer.reset();
    if (!_playing)
        return;
    _setPlaying(std::nullopt);
    Native::previewStop(); // not awaited
}

void SoundPreview::_setPlaying(std::optional<QString> id) {
    // Replaying the marked sound leaves the property unchanged, so observers get no signal.
    if (_playing == id)
        return;
    _playing = std::move(id);
    Q_EMIT playingChanged();
}

} // namespace velmora
