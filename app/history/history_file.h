#pragma once

#include "history/history_entry.h"

#include <QByteArray>
#include <QList>

namespace velmora {

// Reads history.json: the entries of its array that are well formed, in file order. Anything
// else is skipped or gives an empty list; never throws.
QList<HistoryEntry> parseHistoryFile(const QByteArray& bytes);
// One compact JSON array; each object's keys in file order, the clear fields only when set.
QByteArray serializeHistoryFile(const QList<HistoryEntry>& entries);

} // namespace velmora
