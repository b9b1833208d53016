#include "relay_config.h"

#include <QFile>

namespace velmora::relay {

std::variant<QStringList, QString> argumentsFromConfig(const QString& path,
                                                       const QStringList& known) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("cannot read the configuration %1").arg(path);
    QStringList arguments;
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString name = line.left(equals).trimmed();
        if (equals < 0 || name.isEmpty())
            return QStringLiteral("%1:%2: expected name = value").arg(path).arg(number);
        if (!known.contains(name))
            return QStringLiteral("%1:%2: unknown option %3").arg(path).arg(number).arg(name);
        arguments << QStringLiteral("--") + name << line.mid(equals + 1).trimmed();
    }
    return arguments;
}

} // namespace velmora::relay
