#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace velmora::relay {

// The options of a configuration file as command-line arguments: one "name = value" a line,
// where name is a long option of the command line without its dashes; blank lines and lines
// starting with '#' are skipped. Put before the real arguments, so what the command line says
// wins. A missing file, a line without '=', or a name not in `known` gives an error text.
std::variant<QStringList, QString> argumentsFromConfig(const QString& path,
                                                       const QStringList& known);

} // namespace velmora::relay
