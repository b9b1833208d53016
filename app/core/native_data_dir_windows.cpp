/*
 * Keeps an unset APPDATA apart from an empty one, because windowsDataDir turns to the temporary
 * folder only when it is unset.
 */
#include "core/data_dir.h"
#include "core/native.h"

#include <QDir>

namespace velmora {

QString Native::dataDir() {
    std::optional<QString> appData;
    if (qEnvironmentVariableIsSet("APPDATA"))
        appData = qEnvironmentVariable("APPDATA");
    return windowsDataDir(qEnvironmentVariable("PANIC_DATA_DIR"), appData,
                          QDir::toNativeSeparators(QDir::tempPath()));
}

} // namespace velmora
