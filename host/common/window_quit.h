#pragma once

#include "quit_request.h"

#include <QPointer>
#include <QWindow>

namespace velmora {

// Closes the main window from the event loop, after the quit call has been answered.
class WindowQuit : public QuitRequest {
public:
    explicit WindowQuit(QWindow& window) : _window(&window) {}

    void closeWindow() override;

private:
    QPointer<QWindow> _window;
};

} // namespace velmora
