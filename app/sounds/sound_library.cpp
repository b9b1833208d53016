#include "sounds/sound_library.h"

#include "core/atomic_file.h"
#include "sounds/alarm_sound.h"
#include "sounds/sound_buffer.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

SoundLibrary::SoundLibrary(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)) {}

QCoro::Task<SoundFile> SoundLibrary::ensure(QString soundId) {
    if (auto it = _paths.constFind(soundId); it != _paths.cend())
        co_return SoundFile{*it, {}};

    const AlarmSound& sound = soundById(soundId);
    const QString path = pathOf(soundId);
    if (!QFileInfo::exists(path)) {
        auto write = _writes.constFind(path);
        const bool mine = write == _writes.cend();
        if (mine) {
            // The sound lives in a constant table and rendering touches nothing else. Written
            // under a temporary name and renamed, so a file cut short by a crash is never taken
            // for a finished one.
            write = _writes.insert(path, QtConcurrent::run([&sound, path] {
                                       return writeFileAtomically(path, sound.wav());
                                   }));
        }
        const QFuture<std::optional<QString>> pending = *write;
        // The write outlives a library closed meanwhile; then nothing of it may be touched.
        const QPointer<SoundLibrary> alive(this);
        const std::optional<QString> failure = co_await pending;
        if (!alive)
            co_return SoundFile{{}, QStringLiteral("The sound library was closed.")};
        // Only the caller that started the write ends it, so a retry after a failure can never
        // run next to a write still going.
        if (mine)
            _writes.remove(path);
        if (failure)
            co_return SoundFile{{}, *failure};
    }
    _paths.insert(soundId, path);
    co_return SoundFile{path, {}};
}

void SoundLibrary::forget(const QString& soundId) {
    _paths.remove(soundId);
}

QString SoundLibrary::pathOf(const QString& soundId) const {
    return QDir(_folder).filePath(QStringLiteral("sound_v2_%1.wav").arg(soundById(soundId).id));
}

qint64 SoundLibrary::expectedBytes(const QString& soundId) {
    // A 44-byte header, then 16-bit mono samples.
    const auto samples = detail::bufferSamples(soundById(soundId).score().seconds);
    return 44 + 2 * static_cast<qint64>(samples);
}

} // namespace velmora
