/*
 * Turns bytes into lowercase hex text, high digit first, so 0x0a becomes "0a".
 */
#include "sha256.h"

namespace velmora {

QString hexOf(QByteArrayView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    QString text(bytes.size() * 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // A plain char may be signed, and a negative one would index before the table.
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QLatin1Char(kDigits[value >> 4]);
        *out++ = QLatin1Char(kDigits[value & 0x0f]);
    }
    return text;
}

} // namespace velmora
