/*
 * Tests the relay link's watch loop and its forwarding of events, on a clock the tests move by
 * hand. The fake relay holds a watch open until answerWatch() ends it, with an object for success
 * or nothing for a failure; the loop then polls again, pauses, or registers anew first. Packets
 * inside an answer are opened and queued for listeners, and settle() lets them arrive in heard.
 * The forwarding tests offer the same message again and again and count the posts, because the
 * link has to absorb repeated offers.
 */
#include "relay_fixture.h"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

class WatchTest : public RelayTest {
protected:
    void SetUp() override {
        // The base sets up the link, so it has to run before anything can connect to it.
        RelayTest::SetUp();
        QObject::connect(link.get(), &MeshRelayLink::incoming,
                         [this](const Incoming& in) { heard.push_back(in); });
    }
    // Signed up with the watch loop polling.
    void startWatching() {
        // Signing up comes first, because a loop started before it would wait two seconds before
        // looking again.
        runTask(link->signUpDesktop());
        link->startWatch();
        // A fatal assertion in a helper returns from the helper only, so the test that called it
        // carries on.
        ASSERT_EQ(relay.heldWatches(), 1u);
    }
    Json device(const char* id, const char* name) const {
        return {{"dev", id},
                {"name", name},
                {"loc", "Aula"},
                {"plat", "android"},
                {"live", true},
                {"push", false},
                {"seen", "2026-12-18T10:00:00Z"}};
    }
    // Flattens each packet to its type, alarm id and sender, so that one list comparison checks
    // content, count and order. A missing alarm id shows as an empty word.
    QStringList heardAlarms() const {
        QStringList ids;
        for (const auto& in : heard)
            ids.push_back(nameOf(in.msg.type) + u' ' + in.msg.alarmId.value_or(QString()) + u' ' +
                          in.msg.senderId);
        return ids;
    }

    std::vector<Incoming> heard;
};

TEST_F(WatchTest, PollsWithTheLastVersionAndKeepsTheDevicesOfOthersFor45Seconds) {
    startWatching();
    EXPECT_TRUE(link->devices().isEmpty());
    // Version 0 means that no answer has been seen yet; later polls send back the version of the
    // last answer.
    EXPECT_EQ(relay.postsTo(kWatch)[0].body, (Json{{"dev", deviceId().toStdString()}, {"v", 0}}));
    EXPECT_FALSE(relay.postsTo(kWatch)[0].wrapper.contains("k"));

    relay.answerWatch(Json{
        {"v", 7},
        {"devices", {device("dev-b", "Bo"), device(deviceId().toUtf8().constData(), "Ana"), 3}}});
    ASSERT_EQ(relay.postsTo(kWatch).size(), 2u) << "polls again at once";
    EXPECT_EQ(relay.postsTo(kWatch)[1].body["v"], 7);
    // Of the three entries only dev-b is kept: the second is this device itself and the third is
    // not an object.
    ASSERT_EQ(link->devices().size(), 1);
    EXPECT_EQ(link->devices()[0].id, QStringLiteral("dev-b"));
    EXPECT_EQ(link->devices()[0].name, QStringLiteral("Bo"));

    // The list lives 45 seconds from the answer that brought it. It is still there one millisecond
    // before that and gone at exactly 45 seconds.
    clock.advance(45s - 1ms);
    EXPECT_EQ(link->devices().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(link->devices().isEmpty());

    // A version of the wrong type starts over from 0.
    relay.answerWatch(Json{{"v", "8"}, {"devices", Json::object()}});
    EXPECT_EQ(relay.postsTo(kWatch).back().body["v"], 0);
    EXPECT_TRUE(link->devices().isEmpty());
}

TEST_F(WatchTest, BacksOffAfterFailuresAndReRegistersBeforeTheNextPoll) {
    startWatching();
    // The n-th failure in a row waits 3n seconds, up to 30. The second 30 shows that the pause
    // stops growing.
    const int expectedPauses[] = {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 30};
    for (const int pause : expectedPauses) {
        SCOPED_TRACE(pause);
        const std::size_t before = relay.posts.size();
        relay.answerWatch(std::nullopt);
        // Stopping a millisecond short proves that the pause is not cut down; the last millisecond
        // then releases both posts.
        advance(std::chrono::seconds(pause) - 1ms);
        EXPECT_EQ(relay.posts.size(), before);
        advance(1ms);
        // The registration is neither changed nor a day old, yet it is sent again: after a failure
        // the relay may no longer know this device.
        ASSERT_EQ(relay.paths().mid(qsizetype(before)), (QStringList{kRegister, kWatch}));
    }
    // One success resets the sequence.
    relay.answerWatch(Json::object());
    EXPECT_EQ(relay.heldWatches(), 1u);
    const std::size_t before = relay.posts.size();
    relay.answerWatch(std::nullopt);
    advance(3s);
    // Two more posts, a register and a watch, after 3 seconds instead of the 30 that the streak
    // had reached.
    EXPECT_EQ(relay.posts.size(), before + 2);
}

TEST_F(WatchTest, SendsAtMostFiveWatchesInAnyFiveSecondsHoweverFastTheRelayAnswers) {
    startWatching();
    // Starts with the watch that startWatching() has already sent, so that index i in sent is the
    // i-th watch.
    std::vector<QDateTime> sent{clock.now()};
    qint64 version = 0;
    // 200 steps of 100 ms cover 20 seconds.
    for (int step = 0; step < 200; ++step) {
        // Every held watch is answered at once, with news each time.
        while (relay.heldWatches() > 0) {
            // A rising version makes each answer look like news, which gives the loop no reason of
            // its own to slow down.
            relay.answerWatch(Json{{"v", ++version}});
            settle();
            while (sent.size() < relay.postsTo(kWatch).size())
                sent.push_back(clock.now());
        }
        advance(100ms);
    }
    // The first five go out at once, then one a second on average.
    ASSERT_GE(sent.size(), 20u);
    // Five watches at 0, 5, 10 and 15 seconds make the lower bound of 20, and one more burst at 20
    // seconds would make 25.
    EXPECT_LE(sent.size(), 25u);
    EXPECT_EQ(sent[0].msecsTo(sent[4]), 0);
    // Compares each watch with the fifth one after it, so the limit holds for a window starting at
    // any watch and not just for fixed five-second blocks.
    for (std::size_t i = 0; i + 5 < sent.size(); ++i)
        EXPECT_GE(sent[i].msecsTo(sent[i + 5]), 5000) << "watch " << i + 5;
    // Quick answers are successes, so they must not set off the registration that follows a
    // failure.
    EXPECT_EQ(relay.postsTo(kRegister).size(), 1u);
}

TEST_F(WatchTest, WaitsInTwoSecondStepsWhileItMayNotPoll) {
    bool meshRuns = false;
    // The loop asks this function again at every step, so the flag can change later without
    // restarting the loop.
    link->setMayWatch([&meshRuns] { return meshRuns; });
    runTask(link->signUpDesktop());
    link->startWatch();
    link->startWatch();
    // Exactly five steps, so the next look is a full 2 seconds away and the millisecond checks
    // below line up with it.
    advance(10s);
    EXPECT_EQ(relay.paths(), QStringList{kRegister});
    meshRuns = true;
    advance(2s - 1ms);
    EXPECT_EQ(relay.heldWatches(), 0u);
    advance(1ms);
    EXPECT_EQ(relay.heldWatches(), 1u) << "one loop however often it is started";
}

TEST_F(WatchTest, NotSignedUpItWaitsToo) {
    link->startWatch();
    // Ends on a step as well. The sign-up does not wake the loop, which finds it at its next look,
    // 2 seconds later.
    advance(6s);
    EXPECT_TRUE(relay.posts.empty());
    runTask(link->signUpDesktop());
    advance(2s);
    EXPECT_EQ(relay.heldWatches(), 1u);
}

TEST_F(WatchTest, DropsAnAnswerForAFacilityLeftMeanwhileAndPollsUnderTheNewKey) {
    startWatching();
    // The code changes while the relay still holds a watch sent under the old key.
    change({.code = kOtherCode});
    relay.answerWatch(Json{{"v", 4}, {"devices", {device("dev-b", "Bo")}}});
    EXPECT_TRUE(link->devices().isEmpty());
    const auto watches = relay.postsTo(kWatch);
    EXPECT_EQ(watches.back().wrapper["g"], relayGroupOf(relayKeyFor(kOtherCode)).toStdString());
    // The version 4 of the dropped answer belongs to the old group. Sending it under the new key
    // could hide news from the new one, so counting starts over.
    EXPECT_EQ(watches.back().body["v"], 0);
}

TEST_F(WatchTest, DeliversEachAcknowledgementAndClearOnceAndNeverItsOwn) {
    startWatching();
    const QString alarmId = QStringLiteral("dev-b-1");
    // "acks" and "cleared" map an id to a packet: the acknowledging device in the first, the alarm
    // in the second. One acknowledgement is this device's own.
    const Json answer{
        {"v", 1},
        {"active",
         {{{"a", alarmId.toStdString()},
           {"pkt", packetOf(message(MsgType::alarm, alarmId)).toStdString()},
           {"acks",
            {{"dev-c",
              packetOf(message(MsgType::ack, alarmId, QStringLiteral("dev-c"))).toStdString()},
             {deviceId().toStdString(),
              packetOf(message(MsgType::ack, alarmId, deviceId())).toStdString()}}}}}},
        {"cleared",
         {{"dev-b-0",
           packetOf(message(MsgType::clear, QStringLiteral("dev-b-0"))).toStdString()}}}};
    relay.answerWatch(answer);
    // The first answer yields the alarm, the other device's ack and the clear. The second yields
    // the alarm alone, so four packets are heard in all.
    relay.answerWatch(answer);
    settle();
    EXPECT_EQ(
        heardAlarms(),
        (QStringList{QStringLiteral("alarm dev-b-1 dev-b"), QStringLiteral("ack dev-b-1 dev-c"),
                     QStringLiteral("clear dev-b-0 dev-b"), QStringLiteral("alarm dev-b-1 dev-b")}))
        << "alarms come again with every answer, as a sign of life";
}

TEST_F(WatchTest, ForgetsWhatItDeliveredOnceItHoldsMoreThan2000) {
    startWatching();
    // One packet serves for all the acknowledgements. They count as different because they are
    // told apart by the device id they are listed under, not by what the packet says.
    const QString packet = packetOf(message(MsgType::ack, QStringLiteral("dev-b-1")));
    Json acks = Json::object();
    for (int i = 0; i < 2001; ++i)
        acks[QStringLiteral("dev-%1").arg(i).toStdString()] = packet.toStdString();
    const Json answer{{"active", {{{"a", "dev-b-1"}, {"acks", acks}}}}};
    relay.answerWatch(answer);
    settle();
    EXPECT_EQ(heard.size(), 2001u);
    relay.answerWatch(answer);
    settle();
    // All 2001 are heard a second time. Hearing an acknowledgement twice is the price of keeping
    // the memory bounded.
    EXPECT_EQ(heard.size(), 4002u);
}

TEST_F(WatchTest, DropsPacketsThatDoNotOpenWithTheFacilityKey) {
    const Msg alarm = message(MsgType::alarm, QStringLiteral("dev-b-1"));
    const QString good = packetOf(alarm);
    // The rows fail at different stages: the key, the base64, the sealing, or the message inside.
    // The fourth is sealed correctly with this facility's key, so only decoding the message can
    // reject it.
    const struct {
        const char* name;
        QString packet;
    } cases[] = {
        {"sealed for another facility", packetOf(alarm, kOtherCode)},
        {"not base64", QStringLiteral("%%%")},
        {"base64 of something else", QString::fromLatin1(QByteArray("{}").toBase64())},
        {"a sealed payload that is not a message",
         QString::fromLatin1(settings->facilityKey()->seal("{\"t\":9}", clock.now()).toBase64())},
        {"cut short", good.left(good.size() - 8)},
        {"empty", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link->deliver(c.packet);
    }
    settle();
    EXPECT_TRUE(heard.empty());
    // Shows that the silence above came from the packets themselves, and that a bad one does not
    // stop later ones from arriving.
    link->deliver(good);
    settle();
    EXPECT_EQ(heard.size(), 1u);
}

using ForwardTest = RelayTest;

TEST_F(ForwardTest, PostsEachEventOnceWithASealedCopyAndNeverAHello) {
    const QString alarmId = QStringLiteral("dev-b-1");
    Msg alarm = message(MsgType::alarm, alarmId);
    alarm.drill = true;
    const Msg ack = message(MsgType::ack, alarmId, deviceId());
    const Msg clear = message(MsgType::clear, alarmId, deviceId());
    Msg hello = message(MsgType::hello, QString());
    // A hello belongs to no alarm, so the id has to be absent and not just an empty string.
    hello.alarmId.reset();
    // Five rounds offer fifteen events besides the hellos, yet only the first round may post: one
    // alarm, one ack and one clear.
    for (int tick = 0; tick < 5; ++tick) {
        link->forward(hello);
        link->forward(alarm);
        link->forward(ack);
        link->forward(clear, QStringLiteral("Ana"));
        clock.advance(1s);
    }
    const auto events = relay.postsTo(QStringLiteral("/v1/event"));
    ASSERT_EQ(events.size(), 3u);
    // "dev" is the device that posts, while "o", "on" and "ol" describe the one that raised the
    // alarm. The packet is compared with itself here, since its sealed bytes cannot be written
    // down in advance; it is opened and checked further below.
    EXPECT_EQ(events[0].body, (Json{{"t", "alarm"},
                                    {"a", "dev-b-1"},
                                    {"dev", deviceId().toStdString()},
                                    {"o", "dev-b"},
                                    {"on", "Bo"},
                                    {"ol", "Front desk"},
                                    {"d", true},
                                    {"pkt", events[0].body["pkt"]}}));
    EXPECT_EQ(events[1].body["t"], "ack");
    EXPECT_FALSE(events[1].body.contains("o"));
    EXPECT_EQ(events[2].body["by"], "Ana");
    const auto opened = settings->facilityKey()->open(
        QByteArray::fromBase64(QByteArray::fromStdString(events[0].body["pkt"])));
    ASSERT_TRUE(opened);
    EXPECT_EQ(Msg::decode(opened->payload), alarm);
    // The packet and the wrapper around it must carry the same time.
    EXPECT_EQ(opened->sealedAt.toMSecsSinceEpoch(), events[0].wrapper["ts"]);
}

TEST_F(ForwardTest, AnEventSeenFromTheRelayIsNotPostedBack) {
    // Marks the event as known to the relay by type and alarm id together, which is why an ack for
    // the same alarm still goes out.
    link->seen(MsgType::alarm, QStringLiteral("dev-b-1"));
    link->seen(MsgType::clear, QStringLiteral("dev-b-1"));
    link->forward(message(MsgType::alarm, QStringLiteral("dev-b-1")));
    link->forward(message(MsgType::clear, QStringLiteral("dev-b-1")));
    link->forward(message(MsgType::ack, QStringLiteral("dev-b-1")));
    ASSERT_EQ(relay.posts.size(), 1u);
    EXPECT_EQ(relay.posts[0].body["t"], "ack");
}

TEST_F(ForwardTest, RetriesAFailedPostAfterItsPause) {
    const struct {
        MsgType type;
        std::chrono::milliseconds pause;
    } cases[] = {{MsgType::ack, 4s}, {MsgType::alarm, 30s}, {MsgType::clear, 30s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.type).toStdString());
        // The id contains the type's number, so each row works on an alarm of its own.
        const Msg msg = message(c.type, QStringLiteral("dev-b-%1").arg(int(c.type)));
        const std::size_t before = relay.posts.size();
        relay.script(kEvent, std::nullopt);
        link->forward(msg);
        // The pause runs from the offer that posted and failed. One millisecond early the next
        // offer is swallowed.
        clock.advance(c.pause - 1ms);
        link->forward(msg);
        EXPECT_EQ(relay.posts.size(), before + 1);
        clock.advance(1ms);
        link->forward(msg);
        // The retry has succeeded, so this offer adds nothing and the count stays at two posts.
        link->forward(msg);
        EXPECT_EQ(relay.posts.size(), before + 2);
    }
}

TEST_F(ForwardTest, RemembersASentEventForThreeHours) {
    const Msg alarm = message(MsgType::alarm, QStringLiteral("dev-b-1"));
    const Msg other = message(MsgType::alarm, QStringLiteral("dev-b-2"));
    link->forward(alarm);
    // At exactly three hours the event is still remembered.
    clock.advance(3h);
    link->forward(alarm);
    EXPECT_EQ(relay.posts.size(), 1u);
    // Pruned by the next post after that.
    clock.advance(1ms);
    // The order matters: posting this other alarm clears out the expired entry, and only then can
    // the first alarm go out again, as the third post.
    link->forward(other);
    link->forward(alarm);
    EXPECT_EQ(relay.posts.size(), 3u);
}

TEST_F(ForwardTest, AnOverlappingOfferDoesNotPostTwice) {
    // A watch is the one path the scripted relay holds; an event post that hangs the same way
    // is what overlapping offers meet.
    std::vector<std::coroutine_handle<>> waiting;
    int posted = 0;
    // Always suspends and leaves its handle in the list, so the test decides when the post goes
    // on.
    struct Hold {
        std::vector<std::coroutine_handle<>>& waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    // The arguments are taken by value, so they live in the coroutine's own frame while it is
    // suspended.
    auto hanging = [&waiting, &posted](QString, Json) -> QCoro::Task<std::optional<Json>> {
        ++posted;
        co_await Hold{waiting};
        co_return std::nullopt;
    };
    RelayLink slow(*settings, clock, hanging);
    const Msg alarm = message(MsgType::alarm, QStringLiteral("dev-b-1"));
    slow.forward(alarm);
    // Arrives while the first post is still on its way, with neither a success nor a failure
    // recorded. The link has to count it as sent from the moment the post starts.
    slow.forward(alarm);
    EXPECT_EQ(posted, 1);
    for (auto h : waiting)
        h.resume();
    // Failed meanwhile: the pause counts from the offer that posted.
    slow.forward(alarm);
    // The clock has not moved, so the alarm's 30 seconds have not passed and the failed post is
    // not repeated yet.
    EXPECT_EQ(posted, 1);
}

} // namespace
