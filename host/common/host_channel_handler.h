#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host_dispatch.h"

namespace velmora {

// Binds the host's dispatch to "sondrel/native": every call gets exactly one reply, and a name
// the host does not serve gets "not implemented". The registration ends with this object.
class HostChannelHandler {
public:
    HostChannelHandler(BinaryMessenger& messenger, HostServices services);
    ~HostChannelHandler();

    bool quitRequested() const { return _dispatch.quitRequested(); }
    HostState state() const { return _dispatch.state(); }
    bool screenTakenOver() const { return _dispatch.screenTakenOver(); }
    void keepScreen() { _dispatch.keepScreen(); }
    void setProbeAbilities(ProbeAbilities abilities) {
        _dispatch.setProbeAbilities(std::move(abilities));
    }

private:
    MethodChannel _channel;
    HostDispatch _dispatch;
};

} // namespace velmora
