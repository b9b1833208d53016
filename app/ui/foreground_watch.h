#pragma once

#include <QObject>

#include <functional>

namespace velmora {

// Runs `onResume` when the app is in the foreground as the watch starts, and on every later
// return to it; every other change of state is ignored.
class ForegroundWatch : public QObject {
    Q_OBJECT
public:
    ForegroundWatch(Qt::ApplicationState current, std::function<void()> onResume,
                    QObject* parent = nullptr);

    void stateChanged(Qt::ApplicationState state);

private:
    std::function<void()> _onResume;
    Qt::ApplicationState _state;
};

} // namespace velmora
