/*
 * Encodes text into the flat row-by-row grid that QrMatrix::at reads, turning any standard
 * exception from the encoder into an empty result.
 */
#include "ui/qr_matrix.h"

#include <qrcodegen.hpp>

#include <stdexcept>

namespace velmora {

std::optional<QrMatrix> qrMatrixOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    try {
        const auto segments = qrcodegen::QrSegment::makeSegments(utf8.constData());
        // Level L as asked: encodeText would raise the level whenever the version has room.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
            segments, qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
        QrMatrix matrix;
        matrix.size = code.getSize();
        matrix.dark.reserve(static_cast<size_t>(matrix.size * matrix.size));
        // Rows go outermost because at() looks up y * size + x: in a 21-module code, x = 3, y = 2
        // is entry 45.
        for (int y = 0; y < matrix.size; ++y)
            for (int x = 0; x < matrix.size; ++x)
                matrix.dark.push_back(code.getModule(x, y));
        return matrix;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace velmora
