#pragma once

#include <QObject>
#include <QPointer>

namespace velmora {

// Points `held` at `next` and moves the owner's watch of the service's `signal` along with it.
// False when it already pointed there.
template <typename Service, typename Signal, typename Owner, typename Slot>
bool rewatch(QPointer<Service>& held, Service* next, Signal signal, Owner* owner, Slot slot) {
    if (held == next)
        return false;
    if (held)
        held->disconnect(owner);
    held = next;
    if (held)
        QObject::connect(held.data(), signal, owner, slot);
    return true;
}

} // namespace velmora
