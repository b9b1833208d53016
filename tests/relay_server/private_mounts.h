#pragma once

#include <QString>

#include <optional>
#include <string>

namespace velmora::test {

// Mounts that this thread alone sees: the first call moves it into a mount namespace of its
// own with nothing shared back. Nothing when that worked, else why not (a test then skips).
std::optional<std::string> enterPrivateMounts();

// A tmpfs of `bytes` on `dir`; false with `why` set when it cannot be mounted.
bool mountSmallDisk(const QString& dir, qsizetype bytes, std::string& why);
// `file` read-only in place (a read-only bind mount of itself), its folder still writable.
bool makeReadOnly(const QString& file, std::string& why);
void unmount(const QString& path);

} // namespace velmora::test
