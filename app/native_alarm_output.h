#pragma once

#include "mesh/alarm_output.h"
#include "settings/settings.h"
#include "sounds/sound_library.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velmora {

// Sounds an incoming alarm through the host: sound file, volume and screen take-over.
class NativeAlarmOutput : public QObject, public AlarmOutput {
    Q_OBJECT
public:
    NativeAlarmOutput(Settings& settings, SoundLibrary& library, bool silent,
                      QObject* parent = nullptr);

    QCoro::Task<> start(ActiveAlarm alarm) override;
    // Neither is awaited: the host call goes out and the caller moves on.
    void silence() override;
    void stop() override;

private:
    Settings& _settings;
    SoundLibrary& _library;
    const bool _silent;
    // Every start and stop moves it on; only the most recent request reaches the host.
    quint64 _generation = 0;
};

} // namespace velmora
