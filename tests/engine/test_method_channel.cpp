/*
 * Exercises method channels over a pair of linked in-process messengers, one playing the app and
 * the other the host. A call is encoded, queued to the other side, handled there, and its reply
 * travels back the same way, so nothing arrives until the event loop runs. The tests therefore
 * either run a task to its end or process events by hand before they check. Between them they
 * cover the reply kinds, missing and removed handlers, and the rule of one reply per call.
 */
#include "engine/method_channel.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

using namespace velmora;

namespace {

// The messengers are declared before the channels that are built on them, and so also outlive
// them. Both channels carry the same name, which is how a call from one finds the handler of the
// other.
struct Link {
    BinaryMessenger app;
    BinaryMessenger host;
    MethodChannel appChannel{app, QStringLiteral("test/channel")};
    MethodChannel hostChannel{host, QStringLiteral("test/channel")};
    Link() { BinaryMessenger::link(app, host); }
};

// The method and arguments are taken by value so that they live in the coroutine while it is
// suspended. The channel is a reference and must outlive the task.
QCoro::Task<MethodResult> call(const MethodChannel& channel, std::string method,
                               EncodableValue args = {}) {
    co_return co_await channel.invoke(std::move(method), std::move(args));
}

} // namespace

TEST(MethodChannel, ReplyKindsReachTheCaller) {
    Link link;
    EncodableValue seenArgs;
    link.hostChannel.setMethodCallHandler([&](const MethodCall& c, MethodReply reply) {
        seenArgs = c.arguments;
        if (c.method == "ok")
            reply.success(EncodableValue(std::int64_t{42}));
        else if (c.method == "fail")
            reply.error("bad", "no good", EncodableValue("why"));
        else
            reply.notImplemented();
    });

    auto ok = runTask(call(link.appChannel, "ok", EncodableMap{{"volume", 0.5}}));
    EXPECT_EQ(ok.kind, MethodResult::Kind::success);
    EXPECT_EQ(ok.value, EncodableValue(std::int64_t{42}));
    EXPECT_EQ(seenArgs, EncodableValue(EncodableMap{{"volume", 0.5}}));

    auto fail = runTask(call(link.appChannel, "fail"));
    EXPECT_EQ(fail.kind, MethodResult::Kind::error);
    EXPECT_EQ(fail.errorCode, "bad");
    EXPECT_EQ(fail.value, EncodableValue("why"));

    EXPECT_EQ(runTask(call(link.appChannel, "other")).kind, MethodResult::Kind::notImplemented);
}

TEST(MethodChannel, CallWithNoHandlerIsNotImplemented) {
    Link link;
    EXPECT_EQ(runTask(call(link.appChannel, "anything")).kind, MethodResult::Kind::notImplemented);

    BinaryMessenger lonely; // not linked to anything
    MethodChannel channel(lonely, QStringLiteral("test/channel"));
    EXPECT_EQ(runTask(call(channel, "anything")).kind, MethodResult::Kind::notImplemented);
}

TEST(MethodChannel, DeliveryIsQueuedNeverSynchronous) {
    Link link;
    bool handled = false;
    link.hostChannel.setMethodCallHandler([&](const MethodCall&, MethodReply reply) {
        handled = true;
        reply.success();
    });
    bool replied = false;
    link.appChannel.invokeMethod("m", {}, [&](MethodResult) { replied = true; });
    // Checked before any event is processed: a synchronous delivery would already have set both
    // flags.
    EXPECT_FALSE(handled);
    EXPECT_FALSE(replied);
    // Two passes give the call time to arrive and the reply time to travel back.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(replied);
}

TEST(MethodChannel, ExactlyOneReplyPerCall) {
    Link link;
    link.hostChannel.setMethodCallHandler([](const MethodCall& c, MethodReply reply) {
        if (c.method == "twice") {
            // The first answer wins: the caller must see 1, and the 2 must be discarded.
            reply.success(EncodableValue(1));
            reply.success(EncodableValue(2));
        }
        // "drop": the reply goes out of scope unanswered
    });
    int replies = 0;
    MethodResult first;
    link.appChannel.invokeMethod("twice", {}, [&](MethodResult r) {
        ++replies;
        first = r;
    });
    // Running this later call to its end also lets the events of "twice" through. The extra pass
    // below gives a stray second reply a chance to show up before replies are counted.
    auto dropped = runTask(call(link.appChannel, "drop"));
    QCoreApplication::processEvents();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(first.value, EncodableValue(1));
    // A reply dropped unanswered still ends the call, as an error, so the caller does not wait
    // forever.
    EXPECT_EQ(dropped.kind, MethodResult::Kind::error);
}

TEST(MethodChannel, UndecodableCallGetsNotImplemented) {
    Link link;
    bool handled = false;
    link.hostChannel.setMethodCallHandler([&](const MethodCall&, MethodReply r) {
        handled = true;
        r.success();
    });
    // Starts non-empty, so that an empty value at the end proves the reply callback has run.
    QByteArray reply("unset");
    // Goes through the messenger directly, because the channel would encode a proper call.
    link.app.send(QStringLiteral("test/channel"), QByteArray("\xff\xff", 2),
                  [&](const QByteArray& r) { reply = r; });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(handled);
    EXPECT_TRUE(reply.isEmpty());
}

TEST(MethodChannel, RemovedHandlerNoLongerAnswers) {
    Link link;
    link.hostChannel.setMethodCallHandler(
        [](const MethodCall&, MethodReply r) { r.success(EncodableValue(true)); });
    EXPECT_TRUE(runTask(call(link.appChannel, "m")).isSuccess());
    // An empty handler removes the old one. The same call succeeded just above, so the changed
    // answer comes from the removal.
    link.hostChannel.setMethodCallHandler({});
    EXPECT_EQ(runTask(call(link.appChannel, "m")).kind, MethodResult::Kind::notImplemented);
}
