#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Where the app keeps its files, from the environment of each platform. Pure, so both rules
// are tested on any machine; Native::dataDir applies the one of the running platform.
QString windowsDataDir(const QString& panicDataDir, const std::optional<QString>& appData,
                       const QString& tempPath);
QString posixDataDir(const QString& panicDataDir, const QString& xdgDataHome, const QString& home);

} // namespace velmora
