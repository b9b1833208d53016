#pragma once

#include "update/installer_inputs.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The cmd script that waits for the old process, backs up the settings, copies the new files
// over the installation folder, starts the program and cleans up: 17 lines ending in CR LF.
QString helperScript(const InstallerInputs& inputs);

// The PowerShell line that gives the old process 30 s to end, then ends it.
QString waitLine(qint64 processId, const QString& processName);

// The arguments of the hidden PowerShell start of the script.
QStringList launchHiddenArguments(const QString& scriptPath);

// The tar that Windows provides, under SystemRoot (C:\Windows when it is not set).
QString windowsUnpacker(const std::optional<QString>& systemRoot);

} // namespace velmora
