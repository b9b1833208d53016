/*
 * Compares each reported state with the remembered one, so a repeated active state runs nothing;
 * the callback is called untested and must not be empty.
 */
#include "ui/foreground_watch.h"

namespace velmora {

ForegroundWatch::ForegroundWatch(Qt::ApplicationState current, std::function<void()> onResume,
                                 QObject* parent)
    : QObject(parent), _onResume(std::move(onResume)), _state(current) {
    if (_state == Qt::ApplicationActive)
        _onResume();
}

void ForegroundWatch::stateChanged(Qt::ApplicationState state) {
    const bool returned = state == Qt::ApplicationActive && _state != Qt::ApplicationActive;
    _state = state;
    if (returned)
        _onResume();
}

} // namespace velmora
