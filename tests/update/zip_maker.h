#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::test {

// A link beside the files of an archive: symbolic to any target, or hard to one of the files.
struct ArchiveLink {
    QString name;
    QString target;
    bool hard = false;
};

// A zip archive made now with bsdtar from the files (relative path -> content). `rename` is a
// bsdtar -s expression applied to every entry name, to make entries that leave the folder;
// `links` come after the files, and `format` is bsdtar's (a zip holds no hard links).
QByteArray makeZip(const QString& workDir, const QMap<QString, QByteArray>& files,
                   const QString& rename = QString(), const std::vector<ArchiveLink>& links = {},
                   const QString& format = QStringLiteral("zip"));

} // namespace velmora::test
