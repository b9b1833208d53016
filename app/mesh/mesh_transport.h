#pragma once

#include "mesh/incoming.h"
#include "mesh/msg.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velmora {

// What carries the mesh's messages between the devices of a facility. The service sees only
// this: UDP on a real network, an in-memory bus in tests.
class MeshTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Finishes once the transport can send and receive (or has tried to and heals by itself).
    virtual QCoro::Task<> start() = 0;
    // Never fails; a message the transport cannot carry now is dropped.
    virtual void send(const Msg& msg) = 0;
    // Stops for good; nothing is received after it.
    virtual QCoro::Task<> close() = 0;
    // Whether messages can arrive now (the self-check reports a port another program holds).
    virtual bool isBound() const = 0;

Q_SIGNALS:
    // A message from a device of the facility, this device's own broadcasts included.
    void incoming(const velmora::Incoming& message);
};

} // namespace velmora
