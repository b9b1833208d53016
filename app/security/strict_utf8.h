#pragma once

#include <QByteArrayView>

namespace velmora {

// Well-formed UTF-8 only: overlong forms, surrogates, code points above U+10FFFF and
// truncated sequences are refused.
bool isStrictUtf8(QByteArrayView bytes);

} // namespace velmora
