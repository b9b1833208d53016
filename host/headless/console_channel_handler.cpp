#include "console_channel_handler.h"

#include "console_json.h"
#include "encodable_json.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velmora {

ConsoleChannelHandler::ConsoleChannelHandler(
    BinaryMessenger& messenger, Report report, std::function<void()> quit,
    std::function<std::optional<std::string>(int)> portHolder)
    : _channel(messenger, QStringLiteral("sondrel/native")), _report(std::move(report)),
      _quit(std::move(quit)), _dispatch({_silence, _silence, _silence, _autostart, _quit}) {
    // No speaker and no window, and the system (not an autostart entry) starts a headless
    // device.
    _dispatch.setProbeAbilities({false, false, false, std::move(portHolder)});
    _channel.setMethodCallHandler(
        [this](const MethodCall& call, const MethodReply& reply) { _handle(call, reply); });
}

ConsoleChannelHandler::~ConsoleChannelHandler() {
    _channel.setMethodCallHandler({});
}

void ConsoleChannelHandler::LoopQuit::closeWindow() {
    // Queued behind the reply, so the app hears it before the program ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), quit, Qt::QueuedConnection);
}

void ConsoleChannelHandler::_handle(const MethodCall& call, const MethodReply& reply) {
    // Reported before the dispatch sees it, so a name that ends in "not implemented" shows up too.
    _report(eventJson("host", {{"method", call.method}, {"args", toJson(call.arguments)}}));
    _dispatch.handle(call.method, call.arguments, [&reply](std::optional<EncodableValue> value) {
        if (value)
            reply.success(*value);
        else
            reply.notImplemented();
    });
}

} // namespace velmora
