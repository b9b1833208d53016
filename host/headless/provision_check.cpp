/*
 * Reads a provisioning file with this machine's host name and reports the outcome as printed lines
 * and an exit code.
 */
#include "provision_check.h"

#include "settings/provision.h"

#include <QSysInfo>

#include <cstdio>
#include <string_view>

namespace velmora {

int runProvisionCheck(int argc, const char* const* argv) {
    const char* path = nullptr;
    // Stops one short of the end so that argv[i + 1] exists; a trailing --provision leaves `path`
    // null. If the switch is repeated, the last one counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--provision")
            path = argv[i + 1];
    if (!path) {
        std::fputs("sondrel: --provision needs the file to check\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(path);
    const auto provision = readProvision(file, QSysInfo::machineHostName());
    if (!provision) {
        std::fprintf(stderr, "%s: no such file\n", path);
        return 2;
    }
    for (const QString& error : provision->errors)
        std::fprintf(stderr, "%s: %s\n", path, error.toUtf8().constData());
    // Tested after the loop, so one run shows every error, and no fields are printed.
    if (!provision->errors.isEmpty())
        return 2;
    for (const QString& line : describeProvision(*provision))
        std::printf("%s\n", line.toUtf8().constData());
    return 0;
}

} // namespace velmora
