/*
 * Drives the console host's channel handler as the app would, through linked messengers, and
 * watches what it answers, what it reports and when it asks to quit. Every call in the tests is
 * expected to leave one JSON event, whether or not the method is implemented. The Console fixture
 * collects those events and counts the quit requests. Replies arrive through the event loop, so
 * tests wait for them, and settle() leaves extra time for work that follows a reply.
 */
#include "console_channel_handler.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <optional>
#include <string>
#include <vector>

using namespace velmora;

namespace {

QCoro::Task<MethodResult> call(const MethodChannel& channel, std::string method,
                               EncodableValue args) {
    co_return co_await channel.invoke(std::move(method), std::move(args));
}

// Processes events for about 20 ms, so that a quit queued behind a reply can happen, or so that
// its absence means something.
void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Member order matters: the handler's callbacks write to the report list and the counters, so
// those are declared before it and destroyed after it.
struct Console {
    BinaryMessenger app;
    BinaryMessenger host;
    MethodChannel channel{app, QStringLiteral("sondrel/native")};
    std::vector<std::string> reported;
    int quits = 0;
    // Stays -1 until a quit happens, which sets it apart from a quit with no reports before it.
    int reportsAtQuit = -1;
    ConsoleChannelHandler handler{
        host, [this](const nlohmann::ordered_json& e) { reported.push_back(e.dump()); },
        [this] {
            ++quits;
            // Records how many events had been reported at the moment of the quit, which shows
            // their order.
            reportsAtQuit = static_cast<int>(reported.size());
        }};

    Console() { BinaryMessenger::link(app, host); }

    // Returns once the reply has arrived, so its result can be checked straight away.
    MethodResult run(const char* method, EncodableValue args = {}) {
        return runTask(call(channel, method, std::move(args)));
    }
};

// One call with its expected answer and event. The event is compared as exact JSON text, so key
// order and the form of numbers count as well.
struct CallCase {
    const char* method;
    EncodableValue args;
    MethodResult::Kind kind;
    EncodableValue value;
    const char* reported;
};

class ConsoleHostCalls : public ::testing::TestWithParam<CallCase> {};

// Each case gets a fresh Console, which is why exactly one event is expected and why getAutostart
// starts from false.
TEST_P(ConsoleHostCalls, AnswerLikeTheWindowHostAndAreReported) {
    Console console;
    const auto& c = GetParam();
    const MethodResult result = console.run(c.method, c.args);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.value, c.value);
    ASSERT_EQ(console.reported.size(), 1u);
    EXPECT_EQ(console.reported[0], c.reported);
    settle();
    EXPECT_EQ(console.quits, 0);
}

using Kind = MethodResult::Kind;

// Absent arguments are reported as null, and the integer volume 1 stays 1 instead of becoming 1.0.
// "Quit" with a capital is an unknown method: it is reported like the others but must not end
// anything.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleHostCalls,
    ::testing::Values(
        CallCase{
            "alarmStart",
            EncodableMap{{"soundPath", "/d/sound_v2_triple.wav"},
                         {"volume", 0.6},
                         {"title", "Alarm"},
                         {"body", "Room 1 · Ana"}},
            Kind::success, EncodableValue(),
            R"({"event":"host","method":"alarmStart","args":{"soundPath":"/d/sound_v2_triple.wav","volume":0.6,"title":"Alarm","body":"Room 1 · Ana"}})"},
        CallCase{"alarmStop",
                 {},
                 Kind::success,
                 EncodableValue(),
                 R"({"event":"host","method":"alarmStop","args":null})"},
        CallCase{"previewStart", EncodableMap{{"soundPath", ""}, {"volume", 1}}, Kind::success,
                 EncodableValue(),
                 R"({"event":"host","method":"previewStart","args":{"soundPath":"","volume":1}})"},
        CallCase{"previewStop",
                 {},
                 Kind::success,
                 EncodableValue(),
                 R"({"event":"host","method":"previewStop","args":null})"},
        CallCase{"getAutostart",
                 {},
                 Kind::success,
                 EncodableValue(false),
                 R"({"event":"host","method":"getAutostart","args":null})"},
        CallCase{"timeZone",
                 {},
                 Kind::notImplemented,
                 EncodableValue(),
                 R"({"event":"host","method":"timeZone","args":null})"},
        CallCase{"takePush", EncodableList{true, std::int64_t{7}, "x"}, Kind::notImplemented,
                 EncodableValue(), R"({"event":"host","method":"takePush","args":[true,7,"x"]})"},
        CallCase{"Quit",
                 {},
                 Kind::notImplemented,
                 EncodableValue(),
                 R"({"event":"host","method":"Quit","args":null})"}),
    [](const ::testing::TestParamInfo<CallCase>& info) {
        // The index keeps test names unique even if two cases call the same method.
        return std::string(info.param.method) + "_" + std::to_string(info.index);
    });

TEST(ConsoleChannelHandler, AutostartIsKeptInMemory) {
    Console console;
    struct Step {
        EncodableValue args;
        bool expected;
    };
    // One Console runs through all steps, so the state carries over. Each malformed step follows
    // one that stored true, so reading false proves the bad value reset the setting instead of
    // being ignored.
    const Step steps[] = {{EncodableMap{{"enabled", true}}, true},
                          {EncodableMap{{"enabled", false}}, false},
                          {EncodableMap{{"enabled", true}}, true},
                          {EncodableMap{{"enabled", 1}}, false}, // not a boolean
                          {EncodableMap{{"enabled", true}}, true},
                          {EncodableValue(true), false}}; // not a map: the key is missing
    for (const auto& step : steps) {
        const MethodResult set = console.run("setAutostart", step.args);
        // Setting succeeds with a null value even when the argument is malformed; the effect shows
        // in the next getAutostart.
        EXPECT_TRUE(set.isSuccess());
        EXPECT_TRUE(set.value.isNull());
        const MethodResult get = console.run("getAutostart");
        ASSERT_TRUE(get.isSuccess());
        EXPECT_EQ(get.value, EncodableValue(step.expected));
        EXPECT_EQ(console.handler.autostart(), step.expected);
    }
    // Both the set and the get are reported: 6 steps make 12 events.
    EXPECT_EQ(console.reported.size(), 2 * std::size(steps));
}

TEST(ConsoleChannelHandler, QuitAnswersFirstThenEndsOnce) {
    Console console;
    std::optional<MethodResult> result;
    int quitsAtReply = -1;
    // Uses the callback form instead of run(), because the quit count has to be read at the very
    // moment the reply arrives.
    console.channel.invokeMethod("quit", {}, [&](MethodResult r) {
        quitsAtReply = console.quits;
        result = std::move(r);
    });
    settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isSuccess());
    EXPECT_TRUE(result->value.isNull());
    // No quit had happened when the reply came, so the caller gets its answer before the program
    // ends.
    EXPECT_EQ(quitsAtReply, 0);
    EXPECT_EQ(console.quits, 1);
    // The quit call's own event was already out when the quit callback ran.
    EXPECT_EQ(console.reportsAtQuit, 1);
    EXPECT_EQ(console.reported.at(0), R"({"event":"host","method":"quit","args":null})");
}

} // namespace
