#pragma once

#include <QMargins>
#include <QRect>

namespace velmora {

// Where the main window's content goes on a screen, in logical pixels: 1280 × 720 with its
// frame's corner 10 pixels into the available area where the whole frame fits there, else the
// largest 16:9 window up to that size whose frame fits, centred in the area. `frame` is what the
// window manager adds around the content (title bar, borders).
QRect mainWindowGeometry(const QRect& available, const QMargins& frame);

} // namespace velmora
