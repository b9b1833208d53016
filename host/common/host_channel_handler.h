#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QPointer>
#include <QWindow>

namespace velmora {

// The host's side of "sondrel/native": every call gets exactly one reply; a name the host does
// not serve gets "not implemented".
class HostChannelHandler {
public:
    HostChannelHandler(BinaryMessenger& messenger, QWindow& window);
    ~HostChannelHandler();

    bool quitRequested() const { return _quitRequested; }

private:
    void _handle(const MethodCall& call, const MethodReply& reply);

    MethodChannel _channel;
    QPointer<QWindow> _window;
    bool _quitRequested = false;
};

} // namespace velmora
