#include "sounds/sound_library.h"

#include "core/atomic_file.h"
#include "sounds/alarm_sound.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace velmora {

SoundLibrary::SoundLibrary(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)) {}

QCoro::Task<SoundFile> SoundLibrary::ensure(QString soundId) {
    if (auto it = _paths.constFind(soundId); it != _paths.cend())
        co_return SoundFile{*it, {}};

    const AlarmSound& sound = soundById(soundId);
    const QString path = QDir(_folder).filePath(QStringLiteral("sound_v2_%1.wav").arg(sound.id));
    if (!QFileInfo::exists(path)) {
        // Let queued work (a stop, a tap) run first: rendering and writing take milliseconds.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!QFileInfo::exists(path)) {
            // Written under a temporary name and renamed, so a file cut short by a crash is
            // never taken for a finished one.
            if (auto failure = writeFileAtomically(path, sound.wav()))
                co_return SoundFile{{}, *failure};
        }
    }
    _paths.insert(soundId, path);
    co_return SoundFile{path, {}};
}

} // namespace velmora
