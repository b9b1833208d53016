/*
 * Runs the provisioning steps in order at start-up: read the file, apply its change if due, record
 * the revision, set the locks and report the errors.
 */
#include "settings/provision_at_start.h"

#include "settings/provision.h"
#include "settings/settings.h"

#include <cstdio>

namespace velmora {

QCoro::Task<ProvisionReport> provisionAtStart(Settings& settings, QString folder, QString file,
                                              QString hostname) {
    ProvisionReport report;
    const std::optional<Provision> provision = readProvision(file, hostname);
    if (!provision)
        co_return report;
    report.present = true;
    report.revision = provision->revision;
    report.errors = provision->errors;
    // Must come before setLocked: update refuses changes to locked keys, so the file could not set
    // a key it also locks. The revision is recorded only after a successful update, so a failed
    // one is not taken as applied.
    if (provisionApplies(*provision, settings.isConfigured(), appliedProvisionRevision(folder))) {
        if (auto failure = co_await settings.update(provision->change))
            report.errors << QStringLiteral("not applied: ") + *failure;
        else if (auto unrecorded = recordProvisionRevision(folder, provision->revision))
            report.errors << QStringLiteral("applied, but not recorded: ") + *unrecorded;
    }
    // Set even when nothing was applied, since Settings holds the locks only in memory.
    settings.setLocked(provision->locked);
    for (const QString& error : report.errors)
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
    co_return report;
}

} // namespace velmora
