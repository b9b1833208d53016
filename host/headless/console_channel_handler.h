#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host_dispatch.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace velmora {

// The console's side of "sondrel/native": the window host's dispatch without a window or a
// speaker. Sounds, volume and take-over do nothing, autostart is kept in memory, quit answers
// and then ends the program; every call is reported as a "host" event.
class ConsoleChannelHandler {
public:
    using Report = std::function<void(const nlohmann::ordered_json& event)>;

    // `quit` runs on the event loop after the quit reply has gone out; `portHolder` names the
    // program holding a UDP port, where the platform can tell.
    ConsoleChannelHandler(BinaryMessenger& messenger, Report report, std::function<void()> quit,
                          std::function<std::optional<std::string>(int)> portHolder = {});
    ~ConsoleChannelHandler();

    bool autostart() const { return _autostart.enabled; }

private:
    struct Silence : SoundLoop, EndpointVolume, ScreenTakeover {
        void play(const std::string&) override {}
        void stop() override {}
        std::optional<VolumeLevel> read() override { return std::nullopt; }
        void unmuteAt(float) override {}
        void restore(const VolumeLevel&) override {}
        void saveForm() override {}
        void takeOver() override {}
        void giveBack() override {}
    };
    struct MemoryAutostart : AutostartEntry {
        bool enabled = false;
        bool exists() override { return enabled; }
        void set(bool on) override { enabled = on; }
    };
    struct LoopQuit : QuitRequest {
        explicit LoopQuit(std::function<void()> onQuit) : quit(std::move(onQuit)) {}
        void closeWindow() override;
        const std::function<void()> quit;
    };

    void _handle(const MethodCall& call, const MethodReply& reply);

    MethodChannel _channel;
    const Report _report;
    Silence _silence;
    MemoryAutostart _autostart;
    LoopQuit _quit;
    HostDispatch _dispatch;
};

} // namespace velmora
