#pragma once

#include "core/timer_clock.h"
#include "sounds/sound_library.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace velmora {

// The one preview player. `playing` names the sound being previewed (empty for none); screens
// observe it to mark the sound that plays.
class SoundPreview : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString playing READ playingId NOTIFY playingChanged)

public:
    SoundPreview(SoundLibrary& library, TimerClock& clock, QObject* parent = nullptr);

    // Plays the sound for its length, but at least 3 s. Returns why its file could not be
    // written, if it could not (nothing plays then).
    QCoro::Task<std::optional<QString>> play(QString soundId, double volume);
    // Ends the preview at once; the host is told only when something was playing.
    void stop();

    const std::optional<QString>& playing() const { return _playing; }
    QString playingId() const { return _playing.value_or(QString()); }

Q_SIGNALS:
    void playingChanged();

private:
    void _setPlaying(std::optional<QString> id);

    SoundLibrary& _library;
    TimerClock& _clock;
    std::unique_ptr<PendingTimer> _previewTimer;
    std::optional<QString> _playing;
};

} // namespace velmora
