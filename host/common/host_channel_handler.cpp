#include "host_channel_handler.h"

#include <QMetaObject>

namespace velmora {

HostChannelHandler::HostChannelHandler(BinaryMessenger& messenger, QWindow& window)
    : _channel(messenger, QStringLiteral("sondrel/native")), _window(&window) {
    _channel.setMethodCallHandler(
        [this](const MethodCall& call, MethodReply reply) { _handle(call, reply); });
}

HostChannelHandler::~HostChannelHandler() {
    _channel.setMethodCallHandler({});
}

void HostChannelHandler::_handle(const MethodCall& call, const MethodReply& reply) {
    if (call.method == "quit") {
        _quitRequested = true;
        reply.success();
        // After the reply, so the app hears it before the window goes.
        if (_window)
            QMetaObject::invokeMethod(_window, &QWindow::close, Qt::QueuedConnection);
        return;
    }
    reply.notImplemented();
}

} // namespace velmora
