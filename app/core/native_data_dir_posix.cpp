/*
 * Passes the environment to posixDataDir, where an unset variable and an empty one count alike.
 */
#include "core/data_dir.h"
#include "core/native.h"

#include <QDir>

namespace velmora {

QString Native::dataDir() {
    return posixDataDir(qEnvironmentVariable("PANIC_DATA_DIR"),
                        qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

} // namespace velmora
