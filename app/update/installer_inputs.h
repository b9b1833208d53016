#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// What an installer script is told: where everything is, and which process to wait for.
struct InstallerInputs {
    QString appDir;
    std::int64_t build = 0;
    QString settingsPath;
    QString logPath;
    qint64 processId = 0;
    QString sourceDir;
    QString stagedDir;
};

} // namespace velmora
