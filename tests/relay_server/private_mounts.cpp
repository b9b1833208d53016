/*
 * Gives a test mounts of its own, so that it can fill a small disk or freeze a file without
 * changing what the rest of the machine sees. enterPrivateMounts has to succeed before the others
 * are called, on the same thread. A failed mount is reported as text built from errno.
 */
#include "private_mounts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace velmora::test {
namespace {

std::string lastError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

std::optional<std::string> enterPrivateMounts() {
    // Runs once per process; later calls get the first outcome back.
    static const std::optional<std::string> outcome = []() -> std::optional<std::string> {
        if (::unshare(CLONE_NEWNS) != 0)
            return lastError("no mount namespace of its own (needs root or a user namespace)");
        // The new namespace starts as a copy whose mounts may still pass changes to their peers,
        // hence the recursive private mark.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return lastError("cannot make the mounts private");
        return std::nullopt;
    }();
    return outcome;
}

bool mountSmallDisk(const QString& dir, qsizetype bytes, std::string& why) {
    const auto options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.c_str()) == 0)
        return true;
    why = lastError("cannot mount a tmpfs");
    return false;
}

bool makeReadOnly(const QString& file, std::string& why) {
    const QByteArray path = QFile::encodeName(file);
    // Two steps, because the kernel ignores MS_RDONLY while making a bind mount; the remount
    // applies it.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
        why = lastError("cannot bind the file read-only");
        return false;
    }
    return true;
}

void unmount(const QString& path) {
    ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}

} // namespace velmora::test
