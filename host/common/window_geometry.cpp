/*
 * Computes the content rectangle by plain integer arithmetic, without touching a window: the full
 * size is tried first, then a scaled one.
 */
#include "window_geometry.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kOffset = 10;

} // namespace

QRect mainWindowGeometry(const QRect& available, const QMargins& frame) {
    const QPoint corner = available.topLeft() + QPoint(kOffset, kOffset);
    const QRect framed(corner, QSize(kWidth, kHeight).grownBy(frame));
    if (available.contains(framed))
        return QRect(corner + QPoint(frame.left(), frame.top()), QSize(kWidth, kHeight));
    // An area of 1024 × 768 with margins 8, 31, 8, 8 (left, top, right, bottom) leaves 1008 × 729;
    // the height would allow 1296, so the width stays 1008, the height becomes 567 and 81 pixels
    // remain above. An area smaller than the frame gives size 0, not a negative one.
    const int roomWidth = std::max(0, available.width() - frame.left() - frame.right());
    const int roomHeight = std::max(0, available.height() - frame.top() - frame.bottom());
    const int width = std::min({kWidth, roomWidth, roomHeight * kWidth / kHeight});
    const int height = width * kHeight / kWidth;
    return QRect(available.left() + frame.left() + (roomWidth - width) / 2,
                 available.top() + frame.top() + (roomHeight - height) / 2, width, height);
}

} // namespace velmora
