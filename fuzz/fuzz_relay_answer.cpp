// Feeds arbitrary bytes to the relay answer reader as a watch answer would arrive: whatever the
// shape, it must neither crash nor hand back this device itself or an unnamed packet.
#include "relay/relay_answer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto answer = velmora::parseRelayAnswer(QByteArrayView(text, qsizetype(size)));
    if (!answer)
        return 0;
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
