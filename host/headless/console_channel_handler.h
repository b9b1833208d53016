#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace velmora {

// The console's side of "sondrel/native": the window host's contract without a window or a
// speaker. Sounds and previews are accepted and do nothing, autostart is kept in memory, quit
// answers and then ends the program; every call is reported as a "host" event.
class ConsoleChannelHandler {
public:
    using Report = std::function<void(const nlohmann::ordered_json& event)>;

    // `quit` runs on the event loop after the quit reply has gone out.
    ConsoleChannelHandler(BinaryMessenger& messenger, Report report, std::function<void()> quit);
    ~ConsoleChannelHandler();

    bool autostart() const { return _autostart; }

private:
    void _handle(const MethodCall& call, const MethodReply& reply);

    MethodChannel _channel;
    const Report _report;
    const std::function<void()> _quit;
    bool _autostart = false;
};

} // namespace velmora
