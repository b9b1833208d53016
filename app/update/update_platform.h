#pragma once

#include "update/installer_inputs.h"

#include <QCoro/QCoroTask>
#include <QString>

// The parts of installing that differ between platforms; CMake picks the implementation.
namespace velmora::update_platform {

// The program file that an archive must hold and that the script starts.
QString programFile();
// The tar that unpacks update archives.
QString unpacker();
QString scriptName();
QString scriptText(const InstallerInputs& inputs);
// The path in the form the platform's scripts expect.
QString nativePath(const QString& path);
// Starts the script so that it outlives this process; false when nothing could start it.
QCoro::Task<bool> launchScript(QString scriptPath);

} // namespace velmora::update_platform
