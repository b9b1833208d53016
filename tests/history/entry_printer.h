#pragma once

#include "history/history_file.h"

#include <ostream>

namespace velmora {

// Failed comparisons show the entry as it would be written.
inline void PrintTo(const HistoryEntry& entry, std::ostream* os) {
    *os << serializeHistoryFile({entry}).toStdString();
}

} // namespace velmora
