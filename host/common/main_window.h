#pragma once

#include <QQuickWindow>

#include <functional>

namespace velmora {

// The host's one window. Closing it only minimises it, so alarms keep arriving; it really
// closes once the app has asked to quit.
class MainWindow : public QQuickWindow {
    Q_OBJECT
public:
    MainWindow();

    void setQuitRequested(std::function<bool()> quitRequested);

protected:
    bool event(QEvent* event) override;

private:
    std::function<bool()> _quitRequested;
};

} // namespace velmora
