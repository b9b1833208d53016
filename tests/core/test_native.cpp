/*
 * Tests Native from both sides of its method channel. Outgoing operations run against a
 * ScriptedHost, which records calls and gives prepared answers, or against a messenger with no
 * host behind it; runTask drives each coroutine to its end. The later tests turn round and let the
 * host call the app, to check what Native::listen runs and replies. Each test makes its own host
 * or messenger, so recorded calls and answers do not carry over.
 */
#include "core/native.h"

#include "engine/method_channel.h"
#include "run_task.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <stdexcept>

using namespace velmora;

namespace {

// Keeps the map's own order, so comparing the result pins the order of the arguments and not just
// their names. A value that is not a map gives an empty list.
std::vector<std::string> keysOf(const EncodableValue& v) {
    std::vector<std::string> keys;
    if (const auto* map = v.get<EncodableMap>())
        for (const auto& [k, _] : *map)
            keys.push_back(k);
    return keys;
}

} // namespace

TEST(Native, OperationsSendTheirMethodAndArgumentsInOrder) {
    ScriptedHost host;
    runTask(Native::alarmStart(QStringLiteral("/d/sound_v2_triple.wav"), 1.0,
                               QStringLiteral("ALARM: Room 1"), QStringLiteral("from Ana")));
    runTask(Native::alarmSilence());
    runTask(Native::alarmStop());
    runTask(Native::previewStart(QStringLiteral("/d/p.wav"), 0.3));
    runTask(Native::previewStop());
    runTask(Native::setAutostart(true));
    runTask(Native::quit());

    // An ASSERT, because the lines below index up to calls[6] and a shorter list would be read
    // past its end.
    ASSERT_EQ(host.calls.size(), 7u);
    const auto& start = host.calls[0];
    EXPECT_EQ(start.method, "alarmStart");
    EXPECT_EQ(keysOf(start.arguments),
              (std::vector<std::string>{"soundPath", "volume", "title", "body"}));
    // A whole-number volume still travels as a real: the host reads only reals.
    ASSERT_NE(start.arguments.find("volume"), nullptr);
    EXPECT_TRUE(start.arguments.find("volume")->is<double>());
    EXPECT_EQ(*start.arguments.find("title"), EncodableValue("ALARM: Room 1"));

    EXPECT_EQ(host.calls[1].method, "alarmSilence");
    // An operation without arguments sends null, not an empty map.
    EXPECT_TRUE(host.calls[1].arguments.isNull());
    EXPECT_EQ(host.calls[2].method, "alarmStop");
    EXPECT_TRUE(host.calls[2].arguments.isNull());
    EXPECT_EQ(host.calls[3].method, "previewStart");
    EXPECT_EQ(keysOf(host.calls[3].arguments), (std::vector<std::string>{"soundPath", "volume"}));
    EXPECT_EQ(*host.calls[3].arguments.find("volume"), EncodableValue(0.3));
    EXPECT_EQ(host.calls[4].method, "previewStop");
    EXPECT_EQ(host.calls[5].method, "setAutostart");
    // Comparing the whole map also shows that no second argument is sent.
    EXPECT_EQ(host.calls[5].arguments, EncodableValue(EncodableMap{{"enabled", true}}));
    EXPECT_EQ(host.calls[6].method, "quit");
}

TEST(Native, WindowsLikeHostGivesEmptyResultsWhereItHasNoMethod) {
    ScriptedHost host;
    // Only this query gets an answer. The two below must then come back empty instead of failing.
    host.answer("getAutostart", EncodableValue(true));
    EXPECT_TRUE(runTask(Native::getAutostart()));
    EXPECT_FALSE(runTask(Native::timeZone()).has_value());
    EXPECT_FALSE(runTask(Native::takePush()).has_value());
}

TEST(Native, EveryFailureBecomesAnEmptyResult) {
    // One way in which a host can fail to give a usable answer; each row is applied to all four
    // methods below.
    struct Case {
        const char* name;
        std::function<void(const MethodReply&)> reply;
    };
    // The integer 1 is the wrong type for all three queries: it must not pass for true in
    // getAutostart, nor for a text or a map in the other two.
    const Case cases[] = {
        {"error reply", [](const MethodReply& r) { r.error("x", "y"); }},
        {"not implemented", [](const MethodReply& r) { r.notImplemented(); }},
        {"wrong type", [](const MethodReply& r) { r.success(EncodableValue(std::int64_t{1})); }},
        {"null", [](const MethodReply& r) { r.success(); }},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        for (const char* m : {"getAutostart", "timeZone", "takePush", "quit"})
            host.answers[m] = c.reply;
        // getAutostart has no empty state of its own, so a failure reads as false; the other two
        // return an empty optional. The name tells which row failed.
        EXPECT_FALSE(runTask(Native::getAutostart())) << c.name;
        EXPECT_FALSE(runTask(Native::timeZone()).has_value()) << c.name;
        EXPECT_FALSE(runTask(Native::takePush()).has_value()) << c.name;
        runTask(Native::quit()); // completes
    }
}

TEST(Native, WithoutAnyHostHandlerEveryOperationCompletes) {
    BinaryMessenger app; // linked to nothing
    Native::attach(app);
    // These operations return nothing to compare, so getting past each runTask is what is tested.
    runTask(Native::alarmStart({}, 0.6, {}, {}));
    runTask(Native::alarmSilence());
    runTask(Native::alarmStop());
    runTask(Native::previewStart({}, 0.6));
    runTask(Native::previewStop());
    runTask(Native::setAutostart(false));
    runTask(Native::quit());
    EXPECT_FALSE(runTask(Native::getAutostart()));
    EXPECT_FALSE(runTask(Native::timeZone()).has_value());
    EXPECT_FALSE(runTask(Native::takePush()).has_value());
}

TEST(Native, TimeZoneText) {
    ScriptedHost host;
    host.answer("timeZone", EncodableValue("America/Mexico_City"));
    // An empty optional never equals a text, so this also checks that a value is there.
    EXPECT_EQ(runTask(Native::timeZone()), QStringLiteral("America/Mexico_City"));
}

TEST(Native, TakePushParsesEveryField) {
    struct Case {
        const char* name;
        EncodableMap map;
        PushState expected;
    };
    // The rows show how lenient the parsing is. Nulls and missing members leave the defaults,
    // numbers become text (7 gives "7", 1.5 gives "1.5"), but the text "true" does not set the
    // flag and a "pkts" that is no list gives no packets.
    const Case cases[] = {
        {"full",
         {{"platform", "apns"},
          {"token", "t0k"},
          {"sandbox", true},
          {"pkts", EncodableList{"a", "b"}}},
         {QStringLiteral("apns"),
          QStringLiteral("t0k"),
          true,
          {QStringLiteral("a"), QStringLiteral("b")}}},
        {"empty map", {}, {}},
        {"nulls",
         {{"platform", EncodableValue()}, {"token", EncodableValue()}, {"pkts", EncodableValue()}},
         {}},
        {"sandbox as text", {{"sandbox", "true"}}, {}},
        {"numbers as text",
         {{"platform", std::int64_t{7}}, {"pkts", EncodableList{std::int64_t{12}, "x", 1.5}}},
         {QStringLiteral("7"),
          {},
          false,
          {QStringLiteral("12"), QStringLiteral("x"), QStringLiteral("1.5")}}},
        {"pkts not a list", {{"pkts", "abc"}}, {}},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        host.answer("takePush", EncodableValue(c.map));
        const auto state = runTask(Native::takePush());
        // Even an empty map yields a state, unlike the null reply tested above, which yields none.
        // It is an ASSERT because the state is dereferenced next.
        ASSERT_TRUE(state.has_value()) << c.name;
        EXPECT_EQ(state->platform, c.expected.platform) << c.name;
        EXPECT_EQ(state->token, c.expected.token) << c.name;
        EXPECT_EQ(state->sandbox, c.expected.sandbox) << c.name;
        EXPECT_EQ(state->packets, c.expected.packets) << c.name;
    }
}

namespace {

// The method name is taken by value so that it lives in the coroutine's own frame. The channel is
// only referred to and must outlive the task.
QCoro::Task<MethodResult> hostCalls(const MethodChannel& channel, std::string method) {
    co_return co_await channel.invoke(std::move(method));
}

// The timer lives in the coroutine frame, so it survives the suspension and resumes the task when
// it fires.
QCoro::Task<> waitMs(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

TEST(Native, ListenRunsTheHandlerAndAnswersWhenItHasFinished) {
    // Declared before the handlers, which capture the log by reference and write to it while the
    // tasks run.
    ScriptedHost host;
    std::vector<std::string> log;
    Native::listen(
        [&]() -> QCoro::Task<> {
            log.push_back("push begins");
            // The pause gives a premature reply time to show: "host got reply" would then be
            // logged without "push ends" before it.
            co_await waitMs(20);
            log.push_back("push ends");
        },
        [&]() -> QCoro::Task<> {
            log.push_back("sleepWake");
            co_return;
        });

    auto push = runTask(hostCalls(host.channel, "push"));
    log.push_back("host got reply");
    EXPECT_TRUE(push.isSuccess());
    EXPECT_TRUE(push.value.isNull());
    EXPECT_EQ(log, (std::vector<std::string>{"push begins", "push ends", "host got reply"}));

    // Cleared so that the last comparison sees only the three calls below.
    log.clear();
    EXPECT_TRUE(runTask(hostCalls(host.channel, "sleepWake")).isSuccess());
    // "wake" and an unknown method are answered with success too, yet neither runs a handler, so
    // the log holds "sleepWake" alone.
    EXPECT_TRUE(runTask(hostCalls(host.channel, "wake")).isSuccess());
    EXPECT_TRUE(runTask(hostCalls(host.channel, "somethingElse")).isSuccess());
    EXPECT_EQ(log, (std::vector<std::string>{"sleepWake"}));
}

TEST(Native, ListenReportsAFailedActionAsAnError) {
    ScriptedHost host;
    Native::listen(
        []() -> QCoro::Task<> {
            throw std::runtime_error("relay down");
            // Never reached, but it makes the lambda a coroutine. The exception then travels
            // through the awaited task instead of leaving the call itself.
            co_return;
        },
        {});
    auto r = runTask(hostCalls(host.channel, "push"));
    EXPECT_EQ(r.kind, MethodResult::Kind::error);
    // The exception's own text reaches the host as the error message.
    EXPECT_EQ(r.errorMessage, "relay down");
}

TEST(Native, LaterListenReplacesTheHandler) {
    ScriptedHost host;
    int first = 0, second = 0;
    Native::listen(
        [&]() -> QCoro::Task<> {
            ++first;
            co_return;
        },
        {});
    Native::listen(
        [&]() -> QCoro::Task<> {
            ++second;
            co_return;
        },
        {});
    runTask(hostCalls(host.channel, "push"));
    // The first handler must not run at all: a second listen replaces it and does not add to it.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}
