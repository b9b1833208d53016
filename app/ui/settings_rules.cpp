#include "ui/settings_rules.h"

#include <QRegularExpression>

namespace velmora {

QStringList typedTargets(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

namespace {

bool isIpv4(const QString& text) {
    static const QRegularExpression quad(
        QStringLiteral("^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$"));
    return quad.match(text).hasMatch();
}

bool isHostName(const QString& text) {
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QStringList labels = text.split(u'.');
    for (const QString& part : labels)
        if (!label.match(part).hasMatch())
            return false;
    return !digits.match(labels.last()).hasMatch();
}

} // namespace

bool isTargetAddress(const QString& target) {
    return isIpv4(target) || isHostName(target);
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
    bool ok = false;
    const int port = trimmed.toInt(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace velmora
