/*
 * Writes files and creates folders, handing back a message text when something fails. The new
 * content is completed in a sibling file and reaches the real path only through the closing
 * rename, so a failure before that leaves the old file as it was. Both functions limit what they
 * create to its owner.
 */
#include "core/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QString tmpPath = path + QStringLiteral(".tmp");
    {
        // The inner block closes the file before the rename, since Windows refuses to move a file
        // that is still open.
        QFile tmp(tmpPath);
        if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1: %2").arg(tmpPath, tmp.errorString());
        // Tighten before the content lands, so a secret is never readable by others.
        tmp.setPermissions(kOwnerOnly);
        if (tmp.write(bytes) != bytes.size() || !tmp.flush()) {
            // Closing resets the error text, so it is copied first.
            const QString error = tmp.errorString();
            tmp.close();
            QFile::remove(tmpPath);
            return QStringLiteral("cannot write %1: %2").arg(tmpPath, error);
        }
    }
    // std::filesystem::rename replaces an existing target in one step; QFile::rename refuses.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        QFile::remove(tmpPath);
        return QStringLiteral("cannot replace %1: %2")
            .arg(path, QString::fromLocal8Bit(ec.message().c_str()));
    }
    return std::nullopt;
}

std::optional<QString> ensurePrivateFolder(const QString& path) {
    // A folder that already exists keeps the permissions it has.
    if (QFileInfo(path).isDir())
        return std::nullopt;
    if (!QDir().mkpath(path))
        return QStringLiteral("cannot create the folder %1").arg(path);
    QFile::setPermissions(path, kOwnerOnly | QFileDevice::ExeOwner);
    return std::nullopt;
}

} // namespace velmora
