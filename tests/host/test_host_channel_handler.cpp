/*
 * Exercises the host's channel handler from the application's side, through two linked messengers,
 * so calls and replies pass through the real message encoding. Most tests go through Host::run,
 * which waits for the result; the quit and garbage tests use callbacks and then let the event loop
 * settle. The recording services note what the handler asked for, which shows whether a call got
 * as far as the host's services.
 */
#include "host_channel_handler.h"
#include "recording_services.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

using namespace velmora;
using velmora::test::RecordingServices;

namespace {

// Method and arguments are taken by value, so the coroutine keeps its own copies while suspended.
// The channel is held by reference and must outlive the task.
QCoro::Task<MethodResult> call(const MethodChannel& channel, std::string method,
                               EncodableValue args) {
    co_return co_await channel.invoke(std::move(method), std::move(args));
}

// Runs the event loop for about 20 ms, so that queued messages and replies can arrive before a
// test looks at them.
void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Member order matters: the handler comes last, so the messenger and services it is built from
// exist before it and are destroyed after it.
struct Host {
    RecordingServices services;
    BinaryMessenger app;
    BinaryMessenger host;
    MethodChannel channel{app, QStringLiteral("sondrel/native")};
    std::unique_ptr<HostChannelHandler> handler =
        std::make_unique<HostChannelHandler>(host, services.services());

    Host() { BinaryMessenger::link(app, host); }

    MethodResult run(const char* method, EncodableValue args = {}) {
        return runTask(call(channel, method, std::move(args)));
    }
};

struct ReplyCase {
    const char* method;
    EncodableValue args;
    MethodResult::Kind kind;
    EncodableValue value;
};

class HostReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HostReplies, ComeBackThroughTheChannel) {
    Host host;
    const ReplyCase& c = GetParam();
    const MethodResult result = host.run(c.method, c.args);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.value, c.value);
}

using Kind = MethodResult::Kind;

// Keeps apart two answers that both carry a null value: success without a result, and
// notImplemented for names the host does not serve. A previewStart with an unusable path still
// succeeds.
INSTANTIATE_TEST_SUITE_P(
    Table, HostReplies,
    ::testing::Values(
        ReplyCase{"alarmStart", EncodableMap{{"soundPath", "/a.wav"}, {"volume", 0.5}},
                  Kind::success, EncodableValue()},
        ReplyCase{"alarmStop", {}, Kind::success, EncodableValue()},
        ReplyCase{"previewStart", EncodableMap{{"soundPath", 5}}, Kind::success, EncodableValue()},
        ReplyCase{"previewStop", {}, Kind::success, EncodableValue()},
        ReplyCase{"getAutostart", {}, Kind::success, EncodableValue(false)},
        ReplyCase{"setAutostart", EncodableMap{{"enabled", true}}, Kind::success, EncodableValue()},
        ReplyCase{"timeZone", {}, Kind::notImplemented, EncodableValue()},
        ReplyCase{"takePush", {}, Kind::notImplemented, EncodableValue()},
        ReplyCase{"push", {}, Kind::notImplemented, EncodableValue()}),
    [](const auto& info) {
        // The index keeps the test names unique if a method is listed twice.
        return std::string(info.param.method) + "_" + std::to_string(info.index);
    });

// The log holds service calls only; the order of reply and closeWindow is pinned by the quit
// scenarios of HostDispatch, where replies are logged too.
TEST(HostChannelHandler, QuitAnswersBeforeTheWindowIsAskedToClose) {
    Host host;
    std::optional<MethodResult> result;
    host.channel.invokeMethod("quit", {}, [&](MethodResult r) { result = std::move(r); });
    settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isSuccess());
    EXPECT_TRUE(host.handler->quitRequested());
    EXPECT_EQ(host.handler->state(), HostState::quitting);
    EXPECT_EQ(host.services.log, (std::vector<std::string>{"closeWindow"}));
}

TEST(HostChannelHandler, UndecodableMessageIsNotImplemented) {
    Host host;
    std::optional<QByteArray> reply;
    // Sends raw bytes, going around the channel's encoding. The length of 9 is 2 bytes plus the 7
    // letters of "garbage", without the terminating zero.
    host.app.send(QStringLiteral("sondrel/native"), QByteArray("\xff\x01garbage", 9),
                  [&](const QByteArray& bytes) { reply = bytes; });
    settle();
    // A reply must arrive and be empty, which is not the same as getting no reply.
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->isEmpty());
    EXPECT_TRUE(host.services.log.empty());
}

// With the handler destroyed, the call must still complete instead of waiting forever, and must
// not touch the services.
TEST(HostChannelHandler, GoneHandlerServesNoMoreCalls) {
    Host host;
    host.handler.reset();
    const MethodResult result = host.run("alarmStart", EncodableMap{{"soundPath", "/a.wav"}});
    EXPECT_EQ(result.kind, Kind::notImplemented);
    EXPECT_TRUE(host.services.log.empty());
}

} // namespace
