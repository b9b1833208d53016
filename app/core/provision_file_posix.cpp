/*
 * Picks between the override and the fixed path; an empty override counts as unset.
 */
#include "core/provision_file.h"

namespace velmora {

QString systemProvisionFile() {
    const QString chosen = qEnvironmentVariable("VELMORA_PROVISION_FILE");
    return chosen.isEmpty() ? QStringLiteral("/etc/velmora/provision.json") : chosen;
}

} // namespace velmora
