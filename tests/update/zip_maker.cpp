/*
 * Builds a real folder tree, has bsdtar pack it and returns the archive's bytes. Any step that is
 * checked and fails gives an empty array, so callers should test for that. The tree and the
 * archive stay in workDir, whose owner has to remove them.
 */
#include "zip_maker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <unistd.h>

namespace velmora::test {

QByteArray makeZip(const QString& workDir, const QMap<QString, QByteArray>& files,
                   const QString& rename, const std::vector<ArchiveLink>& links,
                   const QString& format) {
    const QDir work(workDir);
    // A new name for each call keeps the files of an earlier archive in the same workDir out of
    // this one.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    const QString source = work.filePath(tag);
    const QString zip = work.filePath(tag + QStringLiteral(".zip"));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = QDir(source).filePath(it.key());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return {};
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList entries = files.keys();
    for (const ArchiveLink& link : links) {
        const QByteArray path = QFile::encodeName(QDir(source).filePath(link.name));
        // A hard link needs the path of a file already written, while a symbolic target is stored
        // as given, so "../x" stays "../x" and need not exist.
        const QByteArray target = link.hard ? QFile::encodeName(QDir(source).filePath(link.target))
                                            : QFile::encodeName(link.target);
        if ((link.hard ? ::link(target.constData(), path.constData())
                       : ::symlink(target.constData(), path.constData())) != 0)
            return {};
        entries << link.name;
    }
    // Without -P bsdtar would strip the leading slash from an entry renamed to an absolute path.
    QStringList arguments = {QStringLiteral("--format"), format, QStringLiteral("-P")};
    if (!rename.isEmpty())
        arguments << QStringLiteral("-s") << rename;
    arguments << QStringLiteral("-cf") << zip << QStringLiteral("-C") << source << entries;
    QProcess tar;
    tar.start(QStringLiteral("bsdtar"), arguments);
    if (!tar.waitForFinished(10000) || tar.exitCode() != 0)
        return {};
    QFile out(zip);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    return out.readAll();
}

} // namespace velmora::test
