#pragma once

#include "mesh/incoming.h"
#include "mesh/msg.h"
#include "mesh/remote_device.h"

#include <QList>
#include <QObject>

#include <optional>

namespace velmora {

// What the mesh needs of the internet relay: alarm traffic out, relay messages in, and the
// devices the relay knows.
class MeshRelayLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Hands an alarm, ack or clear to the relay; each (type, alarm id) is posted once, so the
    // mesh may call this as often as it likes. `by` names the clearer of a clear.
    virtual void forward(const Msg& msg, const std::optional<QString>& by = std::nullopt) = 0;
    // This (type, alarm id) came from the relay and must not be posted back.
    virtual void seen(MsgType type, const QString& alarmId) = 0;
    virtual QList<RemoteDevice> devices() const = 0;

Q_SIGNALS:
    void incoming(const velmora::Incoming& message);
};

// No relay: nothing goes out, nothing comes in.
class OfflineRelayLink : public MeshRelayLink {
    Q_OBJECT
public:
    using MeshRelayLink::MeshRelayLink;
    void forward(const Msg&, const std::optional<QString>& = std::nullopt) override {}
    void seen(MsgType, const QString&) override {}
    QList<RemoteDevice> devices() const override { return {}; }
};

} // namespace velmora
