#include "history/alarm_history.h"

#include "core/atomic_file.h"
#include "history/history_file.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>

namespace velmora {

namespace {

QCoro::Task<> writeHistoryFile(QString path, QByteArray bytes) {
    // The file is small; writing it on this thread keeps the order trivially.
    (void)writeFileAtomically(path, bytes);
    co_return;
}

QCoro::Task<> alreadyDone() {
    co_return;
}

// State travels as parameters: the chain may outlive the store that started it. The list is
// the one of the change (a shared copy); turning it into text waits until the event that
// changed it has run, so an alarm goes out before its history is written.
QCoro::Task<> writeAfter(QCoro::Task<> previous, HistoryWriter write, QString path,
                         QList<HistoryEntry> entries) {
    co_await previous;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await write(std::move(path), serializeHistoryFile(entries));
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

AlarmHistory::AlarmHistory(QString path, QList<HistoryEntry> entries, HistoryWriter write)
    : _path(std::move(path)), _entries(std::move(entries)), _write(std::move(write)),
      _pending(alreadyDone()) {}

QCoro::Task<std::unique_ptr<AlarmHistory>> AlarmHistory::load(QString folder) {
    return load(std::move(folder), writeHistoryFile);
}

QCoro::Task<std::unique_ptr<AlarmHistory>> AlarmHistory::load(QString folder, HistoryWriter write) {
    QString path = QDir(folder).filePath(QStringLiteral("history.json"));
    QList<HistoryEntry> entries = parseHistoryFile(readWholeFile(path));
    co_return std::unique_ptr<AlarmHistory>(
        new AlarmHistory(std::move(path), std::move(entries), std::move(write)));
}

void AlarmHistory::raised(const QDateTime& at, bool drill, const QString& id,
                          const QString& location, bool mine, const QString& from) {
    if (_find(id))
        return;
    HistoryEntry entry;
    entry.id = id;
    entry.at = at;
    entry.from = from;
    entry.location = location;
    entry.drill = drill;
    entry.mine = mine;
    _entries.prepend(std::move(entry));
    if (_entries.size() > kMaxHistoryEntries)
        _entries.resize(kMaxHistoryEntries);
    _changed();
}

void AlarmHistory::acked(const QString& id, const QString& name) {
    HistoryEntry* entry = _find(id);
    if (!entry || name.isEmpty() || entry->acks.contains(name))
        return;
    entry->acks.append(name);
    _changed();
}

void AlarmHistory::cleared(const QString& id, const QString& by, const QDateTime& at) {
    HistoryEntry* entry = _find(id);
    if (!entry || entry->clearedAt)
        return;
    entry->clearedAt = at;
    entry->clearedBy = by;
    _changed();
}

QCoro::Task<> AlarmHistory::flushed() {
    co_await _pending;
}

HistoryEntry* AlarmHistory::_find(const QString& id) {
    for (auto& entry : _entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

void AlarmHistory::_changed() {
    Q_EMIT changed();
    _pending = writeAfter(std::move(_pending), _write, _path, _entries);
}

} // namespace velmora
