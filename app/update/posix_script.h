#pragma once

#include "update/installer_inputs.h"

#include <QString>

namespace velmora {

// The sh script with the steps of the Windows one: log a header, wait for the old process
// (30 s, then end it), back up the settings, copy the new files over the installation folder,
// log the outcome, start the program, remove the staging folder, log "done".
QString posixInstallerScript(const InstallerInputs& inputs);

// The text as one single-quoted sh word.
QString shQuoted(const QString& text);

} // namespace velmora
