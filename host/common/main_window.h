#pragma once

#include <QQuickWindow>

#include <functional>

namespace velmora {

// The host's one window. Closing it only minimises it, so alarms keep arriving; it really
// closes once the app has asked to quit. It fits its screen with its frame.
class MainWindow : public QQuickWindow {
    Q_OBJECT
public:
    MainWindow();

    void setQuitRequested(std::function<bool()> quitRequested);
    // Sizes and places the window for its screen with the frame known now; the frame of a
    // window not yet shown may be unknown, so the first expose fits it again.
    void fitToScreen();

protected:
    bool event(QEvent* event) override;

private:
    std::function<bool()> _quitRequested;
    QRect _fitted;
    bool _exposedOnce = false;
};

} // namespace velmora
