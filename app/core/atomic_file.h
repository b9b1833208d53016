#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Writes the whole file to `path` + ".tmp", flushes it, then renames it onto `path`, so a
// reader never sees a half-written file. The file is readable and writable by its owner only.
// Returns a message text on failure, nothing on success.
[[nodiscard]] std::optional<QString> writeFileAtomically(const QString& path,
                                                         const QByteArray& bytes);

// Creates the folder with any missing parents; a folder made here is for its owner only.
[[nodiscard]] std::optional<QString> ensurePrivateFolder(const QString& path);

} // namespace velmora
