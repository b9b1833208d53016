#pragma once

#include <QQuickWindow>

#include <functional>

namespace velmora {

// The host's one window. Closing it only minimises it, so alarms keep arriving; it really
// closes once the app has asked to quit. It fits its screen with its frame. While it is the
// alarm screen, neither a close request nor a minimise can put it away: the screen is taken over
// again at once.
class MainWindow : public QQuickWindow {
    Q_OBJECT
public:
    MainWindow();

    void setQuitRequested(std::function<bool()> quitRequested);
    // `shown` tells whether the window is the alarm screen now; `takeOverAgain` makes it so
    // again.
    void setAlarmScreen(std::function<bool()> shown, std::function<void()> takeOverAgain);
    // Sizes and places the window for its screen with the frame known now; the frame of a
    // window not yet shown may be unknown, so the first expose fits it again.
    void fitToScreen();

protected:
    bool event(QEvent* event) override;

private:
    bool _alarmScreenShown() const;
    void _takeOverAgainSoon();

    std::function<bool()> _quitRequested;
    std::function<bool()> _alarmShown;
    std::function<void()> _takeOverAgain;
    QRect _fitted;
    bool _exposedOnce = false;
};

} // namespace velmora
