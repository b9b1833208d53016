#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// Whether a path can go into an installer script as it is: none of "%", '"', "^", "&", "!".
bool isScriptSafePath(const QString& path);

// Whether the installation can replace the folder: every path the script names is safe, and
// a probe file can be created in the installation folder and deleted again.
bool canReplaceFolder(const QString& appDir, const QStringList& scriptPaths);

} // namespace velmora
