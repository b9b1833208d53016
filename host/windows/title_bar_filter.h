#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <windows.h>

namespace velmora {

// Applies the user's light or dark setting to the main window's title bar again whenever the
// system's colours change.
class TitleBarFilter : public QAbstractNativeEventFilter {
public:
    explicit TitleBarFilter(HWND window) : _window(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    HWND _window;
};

} // namespace velmora
