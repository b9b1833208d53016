/*
 * Makes, reads and displays facility codes of 20 symbols from a 32-symbol alphabet. Typed text
 * goes through normalizeFacilityCode, whose dash-free result is the form that keys are derived
 * from; formatFacilityCode only adds the dashes for display.
 */
#include "facility_code.h"

#include <QRandomGenerator>
#include <QStringView>

namespace velmora {

namespace {

constexpr qsizetype kCodeLength = 20;
constexpr qsizetype kGroupLength = 4;
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// Leaves out the string's terminating zero, which must not be drawn as a symbol.
constexpr quint32 kAlphabetSize = sizeof(kAlphabet) - 1;
static_assert(kAlphabetSize == 32);

bool inAlphabet(char16_t c) {
    return (c >= u'0' && c <= u'9') ||
           (c >= u'A' && c <= u'Z' && c != u'I' && c != u'L' && c != u'O' && c != u'U');
}

} // namespace

QString newFacilityCode() {
    QRandomGenerator* random = QRandomGenerator::system();
    QString code;
    code.reserve(kCodeLength);
    for (qsizetype i = 0; i < kCodeLength; ++i)
        code.append(QLatin1Char(kAlphabet[random->bounded(kAlphabetSize)]));
    return formatFacilityCode(code);
}

std::optional<QString> normalizeFacilityCode(const QString& text) {
    const QString upper = text.toUpper();
    QString code;
    code.reserve(kCodeLength);
    for (const QChar ch : upper) {
        char16_t c = ch.unicode();
        if (c == u'-' || c == u' ' || c == u'\n' || c == u'\t')
            continue;
        // Letters people mistake for digits, and U, which Crockford's set leaves out.
        if (c == u'O')
            c = u'0';
        else if (c == u'I' || c == u'L')
            c = u'1';
        else if (c == u'U')
            c = u'V';
        // Checked after the replacements, so "o1il-u" contributes 0111V. A 21st symbol is refused
        // here, while separators after the 20th are still skipped.
        if (!inAlphabet(c) || code.size() == kCodeLength)
            return std::nullopt;
        code.append(QChar(c));
    }
    if (code.size() != kCodeLength)
        return std::nullopt;
    return code;
}

QString formatFacilityCode(const QString& text) {
    QString formatted;
    formatted.reserve(text.size() + text.size() / kGroupLength);
    for (qsizetype start = 0; start < text.size(); start += kGroupLength) {
        if (start > 0)
            formatted.append(u'-');
        // mid() stops at the end of the text, so a short last group is kept: "ABCDEF" gives
        // "ABCD-EF".
        formatted.append(QStringView(text).mid(start, kGroupLength));
    }
    return formatted;
}

QString joinLinkOf(const QString& normalCode) {
    return QStringLiteral("bex41://join/") + normalCode;
}

} // namespace velmora
