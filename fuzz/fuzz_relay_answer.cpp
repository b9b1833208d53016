// Feeds arbitrary bytes to the relay answer reader as a watch answer would arrive: whatever the
// shape, it must neither crash nor hand back this device itself or an unnamed packet, and an
// answer it takes nests no deeper than the answer's own format. Run it with inputs up to the
// answer cap: -max_len=4194304.
#include "relay/relay_answer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The deepest nesting of arrays and objects in the value, walked without recursion.
int depthOf(const nlohmann::ordered_json& value) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::ordered_json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        if (!at->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& inner : *at)
            pending.emplace_back(&inner, depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto answer = velmora::parseRelayAnswer(QByteArrayView(text, qsizetype(size)));
    if (!answer)
        return 0;
    if (depthOf(*answer) > velmora::kMaxRelayAnswerDepth)
        std::abort();
    const QString self = QStringLiteral("me");
    const velmora::WatchAnswer read = velmora::readWatchAnswer(*answer, self);
    for (const auto& device : read.devices) {
        if (device.id == self)
            std::abort();
    }
    for (const auto& ack : read.acks) {
        if (!ack.name.startsWith(QStringLiteral("ack|")) ||
            ack.name.endsWith(QStringLiteral("|me")))
            std::abort();
    }
    for (const auto& clear : read.clears) {
        if (!clear.name.startsWith(QStringLiteral("clear|")))
            std::abort();
    }
    (void)velmora::activePacketsOf(*answer);
    (void)velmora::remoteDeviceFromJson(*answer);
    return 0;
}
