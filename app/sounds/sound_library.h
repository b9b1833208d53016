#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

namespace velmora {

// The path of a sound's WAV file, or why it could not be written.
struct SoundFile {
    QString path;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// One WAV file per built-in sound in the data folder, written the first time it is needed.
class SoundLibrary : public QObject {
    Q_OBJECT
public:
    explicit SoundLibrary(QString folder, QObject* parent = nullptr);

    // An unknown id gives the file of "triple", remembered under the id asked for. A missing
    // file is rendered and written on a pool thread; the event loop runs on meanwhile.
    QCoro::Task<SoundFile> ensure(QString soundId);
    // The next ensure of that sound looks at the disk again: after its file was found gone.
    void forget(const QString& soundId);
    // Where the file of that sound is (or will be) kept.
    QString pathOf(const QString& soundId) const;
    // The size its complete WAV file has; nothing is rendered.
    static qint64 expectedBytes(const QString& soundId);

private:
    QString _folder;
    QHash<QString, QString> _paths;
    // Files being written, by path: a second ensure of the same file waits for the first.
    QHash<QString, QFuture<std::optional<QString>>> _writes;
};

} // namespace velmora
