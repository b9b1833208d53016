/*
 * Decides before an installation whether its paths can stand in a script unescaped and whether the
 * program folder can be written to.
 */
#include "update/install_check.h"

#include <QDir>
#include <QFile>

namespace velmora {

bool isScriptSafePath(const QString& path) {
    for (const QChar c : path) {
        if (c == QLatin1Char('%') || c == QLatin1Char('"') || c == QLatin1Char('^') ||
            c == QLatin1Char('&') || c == QLatin1Char('!'))
            return false;
    }
    return true;
}

bool canReplaceFolder(const QString& appDir, const QStringList& scriptPaths) {
    if (!isScriptSafePath(appDir))
        return false;
    for (const QString& path : scriptPaths) {
        if (!isScriptSafePath(path))
            return false;
    }
    // NewOnly makes the open fail when the file already exists, so the probe never overwrites or
    // deletes a file it did not create.
    QFile probe(QDir(appDir).filePath(QStringLiteral(".update_probe")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    return probe.remove();
}

} // namespace velmora
