#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::relay {

// The relay's store key from `file` (base64 of 32 random bytes on one line). A missing file is
// made with a new key, readable by its owner alone. Nothing, with `error` set, when the file
// cannot be read or made, holds no such key, or may be read by others than its owner.
[[nodiscard]] std::optional<QByteArray> loadOrCreateStoreKey(const QString& file, QString& error);

} // namespace velmora::relay
