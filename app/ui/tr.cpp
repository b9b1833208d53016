/*
 * Switches the language in force, announcing the code at once and the texts only when they differ.
 */
#include "ui/tr.h"

namespace velmora {

void Tr::setLanguage(const QString& code) {
    if (code == _language)
        return;
    _language = code;
    Q_EMIT languageChanged();
    const Strings next = Strings::forLanguage(code);
    if (next == _strings)
        return;
    _strings = next;
    Q_EMIT ofChanged();
}

} // namespace velmora
