#include "core/data_dir.h"

namespace velmora {

QString windowsDataDir(const QString& panicDataDir, const std::optional<QString>& appData,
                       const QString& tempPath) {
    if (!panicDataDir.isEmpty())
        return panicDataDir;
    if (appData)
        return *appData + QStringLiteral("\\Sondrel");
    return tempPath + QStringLiteral("\\Sondrel");
}

// Data that must survive a reboot belongs under the user's data home, not the temporary folder.
QString posixDataDir(const QString& panicDataDir, const QString& xdgDataHome, const QString& home) {
    if (!panicDataDir.isEmpty())
        return panicDataDir;
    if (!xdgDataHome.isEmpty())
        return xdgDataHome + QStringLiteral("/Sondrel");
    return home + QStringLiteral("/.local/share/Sondrel");
}

} // namespace velmora
