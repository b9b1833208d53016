/*
 * Pins down how JsonLines puts JSON objects on a stdio stream, one per line. Lines given to write
 * are held, in order, until writeFirst has put its own line ahead of them; after that a write
 * reaches the stream at once.
 */
#include "json_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace velmora;
using nlohmann::ordered_json;

namespace {

// An in-memory stream; what it shows is exactly what has been flushed.
struct MemoryStream {
    char* data = nullptr;
    size_t size = 0;
    // The stream keeps the addresses of data and size, so both are declared, and thus initialised,
    // before it.
    std::FILE* file = open_memstream(&data, &size);

    ~MemoryStream() {
        // Closing may still update data, so the buffer is freed only afterwards.
        std::fclose(file);
        std::free(data);
    }
    std::string flushed() const { return std::string(data ? data : "", size); }
};

TEST(JsonLines, HoldsLinesBackUntilTheFirstThenFlushesEachAtOnce) {
    MemoryStream stream;
    JsonLines lines(stream.file);
    lines.write({{"event", "host"}, {"method", "takePush"}});
    lines.write({{"event", "host"}, {"method", "timeZone"}});
    EXPECT_EQ(stream.flushed(), "");

    lines.writeFirst({{"event", "started"}, {"port", 47474}});
    const std::string opened = "{\"event\":\"started\",\"port\":47474}\n"
                               "{\"event\":\"host\",\"method\":\"takePush\"}\n"
                               "{\"event\":\"host\",\"method\":\"timeZone\"}\n";
    EXPECT_EQ(stream.flushed(), opened);

    lines.write({{"reply", "status"}});
    EXPECT_EQ(stream.flushed(), opened + "{\"reply\":\"status\"}\n");
}

TEST(JsonLines, KeepsMemberOrderAndNumberKinds) {
    MemoryStream stream;
    JsonLines lines(stream.file);
    lines.writeFirst({{"z", 1}, {"a", 1.5}, {"m", true}, {"k", nullptr}});
    EXPECT_EQ(stream.flushed(), "{\"z\":1,\"a\":1.5,\"m\":true,\"k\":null}\n");
}

TEST(JsonLines, InvalidUtf8BecomesReplacementCharacters) {
    MemoryStream stream;
    JsonLines lines(stream.file);
    // The literal is split because b would otherwise count as a further hex digit. The lone byte
    // FF must come out as EF BF BD.
    lines.writeFirst({{"text", std::string("a\xff"
                                           "b")}});
    lines.write({{"text", "ok"}});
    EXPECT_EQ(stream.flushed(), "{\"text\":\"a\xEF\xBF\xBD"
                                "b\"}\n{\"text\":\"ok\"}\n");
}

} // namespace
