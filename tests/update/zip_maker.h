#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmora::test {

// A zip archive made now with bsdtar from the files (relative path -> content). `rename` is a
// bsdtar -s expression applied to every entry name, to make entries that leave the folder.
QByteArray makeZip(const QString& workDir, const QMap<QString, QByteArray>& files,
                   const QString& rename = QString());

} // namespace velmora::test
