#pragma once

#include "history/history_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

// Entries kept once a new alarm is added; a longer file still loads whole.
inline constexpr qsizetype kMaxHistoryEntries = 200;

// Writes the whole file at `path`. A failure is dropped: the next change writes it all again.
using HistoryWriter = std::function<QCoro::Task<>(QString path, QByteArray bytes)>;

// The alarms this device raised or heard, newest first, kept in history.json. Every change is
// announced, then the list of that moment is written after the write before it has finished.
class AlarmHistory : public QObject {
    Q_OBJECT
public:
    // Never fails: a missing or malformed file gives an empty or shorter history.
    static QCoro::Task<std::unique_ptr<AlarmHistory>> load(QString folder);
    // The same with the file write replaced, so the order of writes can be watched.
    static QCoro::Task<std::unique_ptr<AlarmHistory>> load(QString folder, HistoryWriter write);

    QList<HistoryEntry> entries() const { return _entries; }
    // A new alarm goes to the front; an id already known changes nothing.
    void raised(const QDateTime& at, bool drill, const QString& id, const QString& location,
                bool mine, const QString& from);
    void acked(const QString& id, const QString& name);
    // Only the first clear of an alarm is recorded.
    void cleared(const QString& id, const QString& by, const QDateTime& at);
    QString filePath() const { return _path; }
    // Finishes when every write scheduled so far has finished (tests and orderly shutdown).
    QCoro::Task<> flushed();

Q_SIGNALS:
    void changed();

private:
    AlarmHistory(QString path, QList<HistoryEntry> entries, HistoryWriter write);
    HistoryEntry* _find(const QString& id);
    void _changed();

    const QString _path;
    QList<HistoryEntry> _entries;
    const HistoryWriter _write;
    QCoro::Task<> _pending; // the last write scheduled
};

} // namespace velmora
