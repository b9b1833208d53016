#pragma once

#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// Whether an archive entry stays inside the folder it is unpacked into: no absolute path, no
// drive letter, no ".." step.
bool isContainedEntry(const QString& entry);

// Whether a line of the unpacker's long listing (tar -tv) is a file or a folder; symbolic and
// hard links, devices and pipes are not.
bool isPlainEntryKind(QByteArrayView listingLine);

// Unpacks the archive into the folder with the given tar, after listing it: an archive with an
// absolute or ".." entry, or a link, is refused whole. Returns the error text, nothing on success.
QCoro::Task<std::optional<QString>> unpackArchive(QString tar, QString archive, QString folder);

} // namespace velmora
