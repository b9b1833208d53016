/*
 * Compares the exact bytes, so an unset variable or "true" gives false.
 */
#include "core/silent_flag.h"

#include <QByteArray>

namespace velmora {

bool silentFlagFromEnvironment() {
    return qgetenv("PANIC_SILENT") == "1";
}

} // namespace velmora
