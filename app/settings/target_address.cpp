/*
 * Accepts a target when either of two pattern checks does, judging the text alone with no name
 * lookup.
 */
#include "settings/target_address.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora {

namespace {

bool isIpv4(const QString& text) {
    static const QRegularExpression quad(
        QStringLiteral("^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$"));
    return quad.match(text).hasMatch();
}

bool isHostName(const QString& text) {
    // 1 + 61 + 1 characters give the limit of 63; the optional group lets a single character stand
    // alone.
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (text.isEmpty() || text.size() > 253)
        return false;
    // Split keeps empty parts, so "a..b" yields an empty label, which the pattern refuses.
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

} // namespace velmora
