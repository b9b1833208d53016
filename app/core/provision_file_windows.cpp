/*
 * Returns a non-empty override unchanged; otherwise it joins the ProgramData folder, turned to
 * forward slashes, with a fixed ending.
 */
#include "core/provision_file.h"

#include <QDir>

namespace velmora {

QString systemProvisionFile() {
    const QString chosen = qEnvironmentVariable("VELMORA_PROVISION_FILE");
    if (!chosen.isEmpty())
        return chosen;
    return QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData")) +
           QStringLiteral("/Sondrel/provision.json");
}

} // namespace velmora
