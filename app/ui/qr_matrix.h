#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// The modules of a QR code, row by row, without the quiet zone.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark;

    bool at(int x, int y) const { return dark[static_cast<size_t>(y * size + x)]; }
};

// The text as a QR code at error-correction level L, the version chosen for the data; nothing
// when it does not fit any version.
std::optional<QrMatrix> qrMatrixOf(const QString& text);

} // namespace velmora
