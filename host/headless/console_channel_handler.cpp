#include "console_channel_handler.h"

#include "console_json.h"
#include "encodable_json.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velmora {

ConsoleChannelHandler::ConsoleChannelHandler(BinaryMessenger& messenger, Report report,
                                             std::function<void()> quit)
    : _channel(messenger, QStringLiteral("sondrel/native")), _report(std::move(report)),
      _quit(std::move(quit)) {
    _channel.setMethodCallHandler(
        [this](const MethodCall& call, MethodReply reply) { _handle(call, reply); });
}

ConsoleChannelHandler::~ConsoleChannelHandler() {
    _channel.setMethodCallHandler({});
}

void ConsoleChannelHandler::_handle(const MethodCall& call, const MethodReply& reply) {
    _report(eventJson("host", {{"method", call.method}, {"args", toJson(call.arguments)}}));
    const std::string& method = call.method;
    if (method == "alarmStart" || method == "alarmStop" || method == "previewStart" ||
        method == "previewStop") {
        reply.success();
    } else if (method == "getAutostart") {
        reply.success(_autostart);
    } else if (method == "setAutostart") {
        const EncodableValue* enabled = call.arguments.find("enabled");
        _autostart = enabled && enabled->is<bool>() && *enabled->get<bool>();
        reply.success();
    } else if (method == "quit") {
        reply.success();
        // After the reply, so the app hears it before the program ends.
        QMetaObject::invokeMethod(QCoreApplication::instance(), _quit, Qt::QueuedConnection);
    } else {
        reply.notImplemented();
    }
}

} // namespace velmora
