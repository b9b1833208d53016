#include "history/history_file.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

// Whatever history.json holds, the entries read from it are written and read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<HistoryEntry> entries = parseHistoryFile(bytes);
    const QByteArray saved = serializeHistoryFile(entries);
    const QList<HistoryEntry> again = parseHistoryFile(saved);
    if (again != entries || serializeHistoryFile(again) != saved)
        std::abort();
    return 0;
}
