// Feeds arbitrary bytes to Msg::decode; whatever decodes must encode and decode to itself.
#include "mesh/msg.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto msg = velmora::Msg::decode(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (msg) {
        // A decoded message must name its sender and, unless it is a hello, an alarm; value_or
        // treats a missing id like an empty one.
        if (msg->senderId.isEmpty() ||
            (msg->type != velmora::MsgType::hello && msg->alarmId.value_or(QString()).isEmpty()))
            std::abort();
        const auto again = velmora::Msg::decode(msg->encode());
        // Messages are compared, not bytes, so the input may differ from what encode() writes.
        if (!again || *again != *msg)
            std::abort();
    }
    return 0;
}
