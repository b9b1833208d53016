/*
 * Passes calls from the channel to the dispatch and turns its optional answer into a reply.
 */
#include "host_channel_handler.h"

namespace velmora {

HostChannelHandler::HostChannelHandler(BinaryMessenger& messenger, HostServices services)
    : _channel(messenger, QStringLiteral("sondrel/native")), _dispatch(services) {
    // The inner lambda may hold the reply by reference because the dispatch answers before
    // handle() returns.
    _channel.setMethodCallHandler([this](const MethodCall& call, const MethodReply& reply) {
        _dispatch.handle(call.method, call.arguments,
                         [&reply](std::optional<EncodableValue> value) {
                             if (value)
                                 reply.success(*value);
                             else
                                 reply.notImplemented();
                         });
    });
}

HostChannelHandler::~HostChannelHandler() {
    // The handler captures this object, so it is taken off before the members go.
    _channel.setMethodCallHandler({});
}

} // namespace velmora
