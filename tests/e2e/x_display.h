#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// What the X server and its window manager say about the display of the test's environment,
// read with xprop and xwininfo. Windows are named by their X id.

// The first window that the window manager manages, once there is one.
std::optional<quint32> firstManagedWindow();
// The window's _NET_WM_STATE as xprop prints it; empty when it cannot be read.
QByteArray netWmStateOf(quint32 window);
bool isActiveWindow(quint32 window);
// Where the window is on the screen and how large.
std::optional<QRect> geometryOf(quint32 window);
std::optional<QSize> screenSize();
// A picture of the whole screen (ImageMagick's import).
bool saveScreenshot(const QString& path);
