#pragma once

#include <QString>

namespace velmora {

// Where this computer's administrator puts provision.json: /etc/velmora on Linux,
// %ProgramData%\Sondrel on Windows; VELMORA_PROVISION_FILE names another file (tests).
QString systemProvisionFile();

} // namespace velmora
