#pragma once

#include <QString>

#include <optional>

namespace velmora {

// A fresh random code in display form (five groups of four joined by "-").
QString newFacilityCode();
// The 20-symbol normal form, or nothing when the text is not a whole code.
std::optional<QString> normalizeFacilityCode(const QString& text);
// Groups of four joined by "-"; not validated.
QString formatFacilityCode(const QString& text);
QString joinLinkOf(const QString& normalCode);

} // namespace velmora
