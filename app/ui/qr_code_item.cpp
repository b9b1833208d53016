/*
 * Draws a text as a QR code: setText computes the matrix once and asks for a repaint, and paint
 * only scales and centres it on a white ground.
 */
#include "ui/qr_code_item.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// Blank margin on each side, in modules, which the QR standard asks for so that readers can find
// the code.
constexpr int kQuietModules = 4;
} // namespace

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString& text) {
    if (_text == text)
        return;
    _text = text;
    _matrix = qrMatrixOf(text);
    update();
    Q_EMIT textChanged();
}

void QrCodeItem::paint(QPainter* painter) {
    const QRectF area = boundingRect();
    painter->fillRect(area, Qt::white);
    if (!_matrix)
        return;
    const int modules = _matrix->size + 2 * kQuietModules;
    // Whole device pixels per module keep every edge sharp for a camera.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal side = std::min(area.width(), area.height()) * dpr;
    // Rounded down in device pixels, never below one, then turned back into item units. For 21
    // modules on a 200-unit square at ratio 1.5, 300 pixels over 29 modules give 10 each, so unit
    // is 6.67 and left is 30.
    const qreal unit = std::max<qreal>(1.0, std::floor(side / modules)) / dpr;
    // The offset is rounded to a device pixel too, or the module edges would fall between pixels.
    const qreal left = std::round((area.width() - unit * _matrix->size) / 2 * dpr) / dpr;
    const qreal top = std::round((area.height() - unit * _matrix->size) / 2 * dpr) / dpr;
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < _matrix->size; ++y)
        for (int x = 0; x < _matrix->size; ++x)
            if (_matrix->at(x, y))
                painter->drawRect(QRectF(left + x * unit, top + y * unit, unit, unit));
}

} // namespace velmora
