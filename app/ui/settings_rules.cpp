/*
 * Turns the text typed into settings fields into lists and numbers, and hands back the bad entries
 * or an empty value for the caller to judge.
 */
#include "ui/settings_rules.h"

#include <QRegularExpression>

namespace velmora {

QStringList typedTargets(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList badTargets(const QStringList& targets) {
    QStringList bad;
    for (const QString& target : targets)
        if (!isTargetAddress(target))
            bad.append(target);
    return bad;
}

std::optional<int> typedPort(const QString& text) {
    const QString trimmed = text.trimmed();
    // toInt alone would take "+80" and " 80"; a port field holds digits only.
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // An empty field passes the digit loop but fails in toInt, as do digits too long for an int; 0
    // and 65536 convert and fail the range.
    bool ok = false;
    const int port = trimmed.toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace velmora
