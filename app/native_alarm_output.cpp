#include "native_alarm_output.h"

#include "core/native.h"
#include "settings/strings.h"

#include <QPointer>

namespace velmora {

namespace {
constexpr double kDrillVolume = 0.3;
}

NativeAlarmOutput::NativeAlarmOutput(Settings& settings, SoundLibrary& library, bool silent,
                                     QObject* parent)
    : QObject(parent), _settings(settings), _library(library), _silent(silent) {}

QCoro::Task<> NativeAlarmOutput::start(ActiveAlarm alarm) {
    const quint64 generation = ++_generation;
    QString soundPath;
    if (!_silent) {
        const QPointer<NativeAlarmOutput> alive(this);
        const SoundFile file = co_await _library.ensure(_settings.soundId());
        if (!alive)
            co_return;
        // Without its file the alarm still takes over the screen, in silence: an alarm that
        // is not shown at all would be far worse.
        soundPath = file.path;
    }
    if (generation != _generation)
        co_return;

    const Strings texts = Strings::forLanguage(_settings.language());
    const double volume = alarm.drill ? kDrillVolume : _settings.volume();
    co_await Native::alarmStart(soundPath, volume,
                                texts.alarmNotifTitle(alarm.originLocation, alarm.drill),
                                texts.from(alarm.originName));
}

void NativeAlarmOutput::silence() {
    ++_generation;          // a start still waiting for its file must not sound after this
    Native::alarmSilence(); // not awaited
}

void NativeAlarmOutput::stop() {
    ++_generation;
    Native::alarmStop(); // not awaited
}

} // namespace velmora
