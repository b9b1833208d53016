/*
 * Tests the alarm rules of the mesh service: raising, acknowledging, repeating, clearing, muting,
 * peers, the relay and changed settings. Some tests let several devices talk over a loopback bus,
 * with run() moving time and delivering datagrams; others hand a built message straight to
 * handle(). Results are read from the service's state, the recorded sound events, the history and
 * what the relay link was given. The devices of a test share one manual clock, so limits can be
 * checked to the millisecond. The last test replaces the recorded output with the native one and a
 * scripted host.
 */
#include "mesh/mesh_service.h"

#include "mesh_fixture.h"
#include "native_alarm_output.h"
#include "scripted_host.h"
#include "sounds/sound_library.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kFacilityCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");
const QString kOtherFacilityCode = QStringLiteral("AAAAAAAAAAAAAAAAAAAA");

// Devices on a loopback bus: the alarm rules run on the test's clock alone, with no socket.
class MeshTest : public ::testing::Test {
protected:
    // The vector holds pointers, so a returned reference stays valid when later devices make the
    // vector grow.
    Device& device(const char* name, const QString& code = kFacilityCode, int port = kTestPort) {
        devices.push_back(
            std::make_unique<Device>(clock, QString::fromUtf8(name), code, port, &bus));
        return *devices.back();
    }
    Device& started(const char* name, const QString& code = kFacilityCode) {
        Device& d = device(name, code);
        d.start();
        return d;
    }
    // Moves time in small steps and lets the datagrams of each step arrive before the next.
    void run(std::chrono::milliseconds total) {
        for (auto done = 0ms; done < total; done += 50ms) {
            // The last step is cut to what is left: run(2899ms) makes 57 steps of 50 ms and one of
            // 49 ms, so the clock ends exactly where the test wants it.
            clock.advance(std::min(50ms, total - done));
            bus.deliver();
        }
    }
    // A message as a device of this facility would send it, handed straight to a service.
    Incoming incoming(MsgType type, const char* from, const QString& alarmId = {},
                      bool viaRelay = false, qint64 sealedOffsetMs = 0) const {
        Msg msg;
        msg.type = type;
        // The group is that of kFacilityCode; a test that needs a foreign, renamed or otherwise
        // odd message changes the returned copy.
        msg.groupId = keyOf(kFacilityCode).groupId();
        msg.senderId = QString::fromLatin1(from);
        msg.senderName = QStringLiteral("Name of ") + msg.senderId;
        msg.senderLocation = QStringLiteral("Place of ") + msg.senderId;
        // A hello concerns no alarm, so an id passed with it is left out.
        if (type != MsgType::hello)
            msg.alarmId = alarmId;
        // The offset shifts the sealing time against the test's clock: 360'000 is a sender six
        // minutes ahead, a negative value one that is behind.
        return Incoming{msg, viaRelay ? QStringLiteral("relay") : QStringLiteral("127.0.0.9"),
                        viaRelay, clock.now().addMSecs(sealedOffsetMs)};
    }
    // Keeps the order of the list, so a test can also check which alarm comes first.
    static QStringList ids(const QList<ActiveAlarm>& alarms) {
        QStringList list;
        for (const auto& a : alarms)
            list.append(a.id);
        return list;
    }

    // Declared before the devices and so destroyed after them, since the devices are given the
    // clock and a pointer to the bus.
    ManualClock clock;
    LoopbackBus bus;
    std::vector<std::unique_ptr<Device>> devices;
};

TEST_F(MeshTest, ARaisedAlarmSoundsEverywhereElseAndIsAcknowledgedBack) {
    Device& ana = started("Ana");
    Device& bea = started("Bea");
    Device& cai = started("Cai");
    run(100ms);

    const ActiveAlarm raised = ana.mesh->raiseAlarm();
    // The id joins the raiser's id and the time of the raise in milliseconds, so a raise at 5000
    // ends in "-5000".
    EXPECT_EQ(raised.id, ana.id() + QLatin1Char('-') + QString::number(clock.nowMs()));
    run(300ms);

    for (Device* d : {&bea, &cai}) {
        const auto heard = d->mesh->alarm(raised.id);
        ASSERT_TRUE(heard) << d->settings->name().toStdString();
        EXPECT_EQ(heard->originId, ana.id());
        EXPECT_EQ(heard->originName, QStringLiteral("Ana"));
        EXPECT_EQ(heard->originLocation, QStringLiteral("Room of Ana"));
        EXPECT_FALSE(heard->mine);
        // The whole list is compared, so a repetition that started the sound a second time would
        // fail here.
        EXPECT_EQ(d->output.events, QStringList{QStringLiteral("start ") + raised.id});
        ASSERT_EQ(d->history->entries().size(), 1);
        EXPECT_EQ(d->history->entries()[0].from, QStringLiteral("Ana"));
        EXPECT_FALSE(d->history->entries()[0].mine);
    }
    const auto own = ana.mesh->alarm(raised.id);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->mine);
    EXPECT_EQ(own->ackedBy, (QSet<QString>{bea.id(), cai.id()}));
    EXPECT_EQ(own->ackNames.value(bea.id()), QStringLiteral("Bea"));
    EXPECT_TRUE(ana.output.events.isEmpty()) << "a device never sounds its own alarm";
    // Sorted on a copy, because the order in which acknowledgements arrive is not part of the
    // rule.
    QStringList acks = ana.history->entries()[0].acks;
    acks.sort();
    EXPECT_EQ(acks, QStringList({QStringLiteral("Bea"), QStringLiteral("Cai")}));

    // Acknowledgements go on with the repetitions, but the set does not grow.
    run(7s);
    EXPECT_EQ(ana.mesh->alarm(raised.id)->ackedBy.size(), 2);
    EXPECT_EQ(ana.history->entries()[0].acks.size(), 2);

    // Bea did not raise the alarm, yet her clear ends it on every device, the raiser included.
    bea.mesh->clearAlarm(raised.id);
    run(300ms);
    for (Device* d : {&ana, &bea, &cai}) {
        EXPECT_TRUE(d->mesh->alarms().isEmpty()) << d->settings->name().toStdString();
        // Who cleared an alarm can still be asked after the alarm itself is gone.
        EXPECT_EQ(d->mesh->clearedBy(raised.id), QStringLiteral("Bea"));
        EXPECT_EQ(d->history->entries()[0].clearedBy, QStringLiteral("Bea"));
    }
    EXPECT_EQ(cai.output.events.last(), QStringLiteral("stop"));
    EXPECT_TRUE(ana.output.events.isEmpty());
}

TEST_F(MeshTest, LateJoinersAndARestartedRaiserLearnTheAlarmFromRepetitions) {
    Device& ana = started("Ana");
    Device& bea = started("Bea");
    const ActiveAlarm raised = ana.mesh->raiseAlarm();
    // Long enough to leave the opening burst behind, so a device that joins now can learn of the
    // alarm only from the slower repetitions.
    run(10s);

    Device& dan = started("Dan");
    // One repetition interval of 3 s and half a second to spare.
    run(3500ms);
    ASSERT_TRUE(dan.mesh->alarm(raised.id)) << "repeated within 3.5 s";
    EXPECT_EQ(dan.output.events, QStringList{QStringLiteral("start ") + raised.id});

    ana.makeMesh(); // the raiser restarts: its active alarms are not kept
    ana.start();
    EXPECT_TRUE(ana.mesh->alarms().isEmpty());
    // Ana's new service knows nothing of the alarm, so it can come back only through the
    // repetitions of the other devices.
    run(3500ms);
    const auto back = ana.mesh->alarm(raised.id);
    ASSERT_TRUE(back);
    // Ownership comes from the origin named in the message, not from who repeated it, so Ana sees
    // her own alarm and stays silent.
    EXPECT_TRUE(back->mine);
    EXPECT_TRUE(ana.output.events.isEmpty());
    EXPECT_EQ(ana.history->entries().size(), 1) << "the id is known";
    // The restart lost the earlier acknowledgements too; another round of repetitions collects
    // them afresh.
    run(3500ms);
    EXPECT_EQ(ana.mesh->alarm(raised.id)->ackedBy, (QSet<QString>{bea.id(), dan.id()}));
}

TEST_F(MeshTest, ARepeatDueAtATickGoesOutAtThatTickDespiteClockJitter) {
    Device& ana = started("Ana");
    clock.advance(1ms); // the raise comes a millisecond after a tick: its third tick is at 2999 ms
    ana.mesh->raiseAlarm();
    // Brings the clock to 2900 ms, just short of the third tick. At that tick, at 3000 ms, the
    // alarm is 2999 ms old; a strict 3 s comparison would put the repetition off to the next tick.
    run(2899ms);
    EXPECT_EQ(bus.count(MsgType::alarm, ana.id()), 10) << "the burst";
    run(100ms);
    EXPECT_EQ(bus.count(MsgType::alarm, ana.id()), 11) << "repeated 3 s after the raise";
}

TEST_F(MeshTest, ADeviceThatMissedTheClearIsAnsweredAtMostEvery2Seconds) {
    Device& ana = started("Ana");
    Device& bea = started("Bea");
    const ActiveAlarm raised = ana.mesh->raiseAlarm();
    run(2s);
    bea.mesh->clearAlarm(raised.id);
    bus.sent.clear(); // a ghost starts listening
    run(1s);
    // The first clear of the burst went out with clearAlarm, before the record was emptied, which
    // leaves four.
    EXPECT_EQ(bus.count(MsgType::clear, bea.id()), 4) << "the rest of the burst of 5";

    bus.sent.clear();
    Msg late;
    late.type = MsgType::alarm;
    late.groupId = keyOf(kFacilityCode).groupId();
    // No device on the bus has this id, so only the answers to it are seen, not a reaction of its
    // own.
    late.senderId = QStringLiteral("ghost");
    late.alarmId = raised.id;
    // Eight late alarms arrive at 0, 0.5 and so on up to 3.5 s. With 2 s between answers, those at
    // 0 and 2 s are answered, so each of the two devices sends two clears.
    for (int i = 0; i < 8; ++i) {
        bus.post({late, QStringLiteral("ghost"), kTestPort, clock.now()});
        run(500ms);
    }
    EXPECT_EQ(bus.count(MsgType::clear, bea.id()), 2);
    EXPECT_EQ(bus.count(MsgType::clear, ana.id()), 2);
    EXPECT_TRUE(bea.mesh->alarms().isEmpty());
}

TEST_F(MeshTest, ADeviceThatFallsSilentGoesOfflineAfter7SecondsAndIsNotExpected) {
    Device& ana = started("Ana");
    Device& bea = started("Bea");
    Device& cai = started("Cai");
    run(2s); // everybody's hello
    EXPECT_EQ(ana.mesh->onlinePeers().size(), 2);

    SettingsChange away;
    away.port = kTestPort + 1; // heard by nobody from now on
    // The service restarts its transport on the new port, so Cai keeps running but the others no
    // longer hear it.
    runTask(cai.settings->update(away));
    run(6'900ms);
    EXPECT_TRUE(ana.mesh->isOnline(*ana.mesh->peer(cai.id()))) << "heard less than 7 s ago";
    // Cai has now been silent for at least 8.9 s, which is past the limit of 7 s.
    run(2s);
    QStringList online;
    for (const Peer& p : ana.mesh->onlinePeers())
        online.append(p.name);
    EXPECT_EQ(online, QStringList{QStringLiteral("Bea")});
    EXPECT_EQ(ana.mesh->peers().size(), 2) << "still known, only offline";

    const ActiveAlarm raised = ana.mesh->raiseAlarm();
    // The keys of the expected devices are ids; Cai is a known peer but offline at the raise, so
    // nobody waits for its answer.
    EXPECT_EQ(QStringList(raised.expected.keyBegin(), raised.expected.keyEnd()),
              QStringList{bea.id()});
    run(300ms);
    EXPECT_EQ(ana.mesh->alarm(raised.id)->ackedBy, QSet<QString>{bea.id()});
    EXPECT_FALSE(cai.mesh->alarm(raised.id).has_value());
}

TEST_F(MeshTest, AClearIsRememberedFor7200Seconds) {
    Device& ana = started("Ana");
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    ana.mesh->handle(incoming(MsgType::clear, "p2", QStringLiteral("p1-1")));
    EXPECT_EQ(ana.mesh->clearedBy(QStringLiteral("p1-1")), QStringLiteral("Name of p2"));
    clock.advance(7199s);
    // Refused one second before the clear is forgotten. This repetition does not extend the memory
    // either, as the check two seconds later shows.
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    EXPECT_TRUE(ana.mesh->alarms().isEmpty());
    clock.advance(2s);
    EXPECT_FALSE(ana.mesh->clearedBy(QStringLiteral("p1-1")).has_value());
    // At 7201 s the same id counts as a new alarm and sounds again, hence the second start below.
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    EXPECT_EQ(ids(ana.mesh->alarms()), QStringList{QStringLiteral("p1-1")});
    EXPECT_EQ(ana.output.events, QStringList({QStringLiteral("start p1-1"), QStringLiteral("stop"),
                                              QStringLiteral("start p1-1")}));
    // History entries go by alarm id, so the second life of the alarm adds none.
    EXPECT_EQ(ana.history->entries().size(), 1) << "the history keeps its one entry";
}

TEST_F(MeshTest, TheNewestAudibleAlarmSoundsAndMutingMovesTheSound) {
    Device& ana = started("Ana");
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    // Gives the two alarms different times, which decide the order of the list and which one
    // sounds.
    clock.jump(1s);
    ana.mesh->handle(incoming(MsgType::alarm, "p2", QStringLiteral("p2-1")));
    EXPECT_EQ(ids(ana.mesh->alarms()),
              QStringList({QStringLiteral("p2-1"), QStringLiteral("p1-1")}));
    // Muting the newest hands the sound to the next alarm that is not muted, which is the third
    // start in the list below.
    ana.mesh->muteHere(QStringLiteral("p2-1"));
    EXPECT_TRUE(ana.mesh->alarm(QStringLiteral("p2-1"))->muted);
    // An id that is not active is ignored and leaves no event.
    ana.mesh->muteHere(QStringLiteral("unknown"));
    ana.mesh->muteHere(QStringLiteral("p1-1"));
    // Silenced, not stopped: the alarm screen stays in front until the alarms end.
    EXPECT_EQ(ana.output.events,
              QStringList({QStringLiteral("start p1-1"), QStringLiteral("start p2-1"),
                           QStringLiteral("start p1-1"), QStringLiteral("silence")}));
    EXPECT_EQ(ana.mesh->alarms().size(), 2) << "muted alarms stay on screen";
    // The alarm that remains is muted and the output already silent, so this clear adds no event.
    // That is why the total below is five: three starts, one silence and one stop.
    ana.mesh->handle(incoming(MsgType::clear, "p3", QStringLiteral("p2-1")));
    EXPECT_EQ(ana.output.events.last(), QStringLiteral("silence"));
    ana.mesh->handle(incoming(MsgType::clear, "p3", QStringLiteral("p1-1")));
    EXPECT_EQ(ana.output.events.last(), QStringLiteral("stop"));
    EXPECT_EQ(ana.output.events.size(), 5);
}

TEST_F(MeshTest, AnOwnAlarmExpectsWhoWasOnlineAndEveryAcknowledgerForAsLongAsItLasts) {
    Device& ana = started("Ana");
    ana.mesh->handle(incoming(MsgType::hello, "p1"));
    ana.mesh->handle(incoming(MsgType::hello, "p2"));
    const ActiveAlarm raised = ana.mesh->raiseAlarm();
    // The expected devices are fixed at the raise from the peers online then, here p1 and p2.
    EXPECT_EQ(QStringList(raised.expected.keyBegin(), raised.expected.keyEnd()).size(), 2);
    ana.mesh->handle(incoming(MsgType::hello, "p3")); // heard only after the raise
    // p4 was not heard before, but whoever acknowledges is added to the expected devices, with the
    // name from the message.
    ana.mesh->handle(incoming(MsgType::ack, "p4", raised.id));
    // Far beyond the 7 s after which a peer is offline; going offline does not take a device off
    // the list.
    clock.advance(30s); // p1 to p3 fall silent
    const auto own = ana.mesh->alarm(raised.id);
    ASSERT_TRUE(own);
    QStringList expected(own->expected.keyBegin(), own->expected.keyEnd());
    expected.sort();
    EXPECT_EQ(expected,
              QStringList({QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p4")}));
    EXPECT_EQ(own->expected.value(QStringLiteral("p4")), QStringLiteral("Name of p4"));
}

TEST_F(MeshTest, TheClearThatEndedAnAlarmIsToldForTenSeconds) {
    Device& ana = started("Ana");
    ana.mesh->clearAlarm(QStringLiteral("p9-1")); // not active here: nothing to tell
    EXPECT_FALSE(ana.mesh->recentClear());
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    ana.mesh->handle(incoming(MsgType::clear, "p2", QStringLiteral("p1-1")));
    const auto told = ana.mesh->recentClear();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->alarmId, QStringLiteral("p1-1"));
    EXPECT_EQ(told->by, QStringLiteral("Name of p2"));
    EXPECT_EQ(told->at, clock.now());
    // The last millisecond in which the clear is still told; at exactly 10 s it is gone.
    clock.jump(9999ms);
    EXPECT_TRUE(ana.mesh->recentClear());
    clock.jump(1ms);
    EXPECT_FALSE(ana.mesh->recentClear());

    const ActiveAlarm own = ana.mesh->raiseAlarm();
    // A clear made on this device is told in the same way, under the device's own name.
    ana.mesh->clearAlarm(own.id);
    ASSERT_TRUE(ana.mesh->recentClear());
    EXPECT_EQ(ana.mesh->recentClear()->by, QStringLiteral("Ana"));
}

TEST_F(MeshTest, AMutedAlarmSoundsAgainOnlyForANewAlarm) {
    Device& ana = started("Ana");
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    ana.mesh->muteHere(QStringLiteral("p1-1"));
    // A repetition of a known alarm leaves it muted, so it adds no start to the events below.
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1"))); // a repetition
    clock.jump(1s);
    ana.mesh->handle(incoming(MsgType::alarm, "p2", QStringLiteral("p2-1")));
    // Leaves only the muted p1-1, so the output goes silent instead of starting that alarm again.
    // It stops only when the last alarm is cleared in the next line.
    ana.mesh->clearAlarm(QStringLiteral("p2-1"));
    ana.mesh->clearAlarm(QStringLiteral("p1-1"));
    EXPECT_EQ(ana.output.events,
              QStringList({QStringLiteral("start p1-1"), QStringLiteral("silence"),
                           QStringLiteral("start p2-1"), QStringLiteral("silence"),
                           QStringLiteral("stop")}));
}

TEST_F(MeshTest, FieldsOfAHeardAlarmFallBackToItsSender) {
    Device& ana = started("Ana");
    // The sender p1 passes on an alarm with an id of p0. The first copy names no origin, so the
    // sender's details must stand in; the second one names it in full.
    Incoming in = incoming(MsgType::alarm, "p1", QStringLiteral("p0-1"));
    in.msg.drill = true;
    ana.mesh->handle(in);
    // Puts a millisecond between the two alarms, so the check of raisedAt can tell the time of the
    // first from the present.
    clock.jump(1ms);
    in.msg.alarmId = QStringLiteral("p0-2");
    in.msg.originId = QStringLiteral("p0");
    in.msg.originName = QStringLiteral("Origin");
    in.msg.originLocation = QStringLiteral("Hall");
    ana.mesh->handle(in);
    const auto first = ana.mesh->alarm(QStringLiteral("p0-1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->originId, QStringLiteral("p1"));
    EXPECT_EQ(first->originName, QStringLiteral("Name of p1"));
    EXPECT_EQ(first->originLocation, QStringLiteral("Place of p1"));
    EXPECT_TRUE(first->drill);
    EXPECT_EQ(first->raisedAt, clock.now().addMSecs(-1));
    const auto second = ana.mesh->alarm(QStringLiteral("p0-2"));
    EXPECT_EQ(second->originId, QStringLiteral("p0"));
    EXPECT_EQ(second->originName, QStringLiteral("Origin"));
    EXPECT_EQ(second->originLocation, QStringLiteral("Hall"));

    // An alarm whose origin is this device is its own again: no sound.
    Incoming own = incoming(MsgType::alarm, "p1", ana.id() + QStringLiteral("-5"));
    own.msg.originId = ana.id();
    ana.mesh->handle(own);
    EXPECT_TRUE(ana.mesh->alarm(ana.id() + QStringLiteral("-5"))->mine);
    // Only two starts: the alarm that counts as this device's own made no sound.
    EXPECT_EQ(ana.output.events,
              QStringList({QStringLiteral("start p0-1"), QStringLiteral("start p0-2")}));
}

TEST_F(MeshTest, AClockSixMinutesAheadIsRefusedOnTheNetworkAndWarnsFor30Seconds) {
    Device& ana = started("Ana");
    // Counts notifications, to show that the warning notifies when it comes on and not for each
    // refused message.
    QSignalSpy changes(ana.mesh.get(), &MeshService::changed);
    // 360 s lies outside the 300 s window of the network, so the message raises no alarm and its
    // sender does not become a peer.
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1"), false, 360'000));
    EXPECT_TRUE(ana.mesh->alarms().isEmpty());
    EXPECT_FALSE(ana.mesh->peer(QStringLiteral("p1")).has_value());
    EXPECT_TRUE(ana.mesh->clockWarning());
    EXPECT_EQ(changes.count(), 1);
    // A clock that is six minutes behind is refused just like one ahead.
    ana.mesh->handle(incoming(MsgType::hello, "p1", {}, false, -360'000));
    EXPECT_EQ(changes.count(), 1) << "the warning was already on";

    // The warning holds for 30 s after the last refused message: on at 29,999 ms, off at 30,000
    // ms.
    clock.jump(29'999ms);
    EXPECT_TRUE(ana.mesh->clockWarning());
    clock.jump(1ms);
    EXPECT_FALSE(ana.mesh->clockWarning());

    // Exactly 300 s is still within the window.
    ana.mesh->handle(incoming(MsgType::hello, "p2", {}, false, 300'000));
    EXPECT_TRUE(ana.mesh->peer(QStringLiteral("p2")).has_value());

    // The relay's window is 7,200 s and never warns.
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1"), true, 360'000));
    EXPECT_EQ(ids(ana.mesh->alarms()), QStringList{QStringLiteral("p1-1")});
    EXPECT_FALSE(ana.mesh->peer(QStringLiteral("p1")).has_value())
        << "relay messages make no peers";
    // One millisecond beyond the relay's window of 7,200 s: dropped without a warning.
    ana.mesh->handle(incoming(MsgType::alarm, "p3", QStringLiteral("p3-1"), true, -7'200'001));
    EXPECT_FALSE(ana.mesh->alarm(QStringLiteral("p3-1")).has_value());
    EXPECT_FALSE(ana.mesh->clockWarning());
}

TEST_F(MeshTest, MessagesThatAreNotForThisServiceChangeNothing) {
    // Created but not started, since the first check is about a service that is not running yet.
    Device& ana = device("Ana");
    // Relay messages wait for the start; network ones do not need it.
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1"), true));
    EXPECT_TRUE(ana.mesh->alarms().isEmpty());
    ana.start();

    Incoming foreign = incoming(MsgType::alarm, "p1", QStringLiteral("p1-2"));
    // The group id decides whether a message belongs to this facility; a foreign one makes neither
    // an alarm nor a peer.
    foreign.msg.groupId = keyOf(kOtherFacilityCode).groupId();
    ana.mesh->handle(foreign);
    Incoming own = incoming(MsgType::alarm, "p1", QStringLiteral("p1-3"));
    // A message that carries this device's own id as its sender is its own traffic coming back and
    // is ignored.
    own.msg.senderId = ana.id();
    ana.mesh->handle(own);
    ana.mesh->handle(incoming(MsgType::ack, "p1", QStringLiteral("unknown")));
    // Clearing an alarm that is not active here leaves no history entry and no stop event.
    ana.mesh->handle(incoming(MsgType::clear, "p1", QStringLiteral("unknown")));
    EXPECT_TRUE(ana.mesh->alarms().isEmpty());
    EXPECT_TRUE(ana.history->entries().isEmpty());
    EXPECT_TRUE(ana.output.events.isEmpty());
    EXPECT_EQ(ana.mesh->peers().size(), 1) << "only p1, heard with the ack and the clear";
}

TEST_F(MeshTest, PeersNotifyWhenFirstHeardOrBackOnline) {
    Device& ana = started("Ana");
    QSignalSpy changes(ana.mesh.get(), &MeshService::changed);
    ana.mesh->handle(incoming(MsgType::hello, "p1"));
    EXPECT_EQ(changes.count(), 1);
    clock.jump(1s);
    Incoming renamed = incoming(MsgType::hello, "p1");
    renamed.msg.senderName = QStringLiteral("zed");
    // The peer is online already, so the new name is stored at once but not announced by a signal
    // of its own.
    ana.mesh->handle(renamed);
    EXPECT_EQ(changes.count(), 1) << "the next tick shows it";
    EXPECT_EQ(ana.mesh->peer(QStringLiteral("p1"))->name, QStringLiteral("zed"));
    ana.mesh->handle(incoming(MsgType::hello, "p2"));
    EXPECT_EQ(changes.count(), 2);

    QStringList online;
    for (const Peer& p : ana.mesh->onlinePeers())
        online.append(p.name);
    // Sorted by name and not by when they were heard: p1 came first but is now called "zed".
    EXPECT_EQ(online, QStringList({QStringLiteral("Name of p2"), QStringLiteral("zed")}));

    // Both peers were last heard at the same moment; they count as online up to 6,999 ms later and
    // no longer at 7,000 ms.
    clock.jump(6'999ms);
    EXPECT_EQ(ana.mesh->onlinePeers().size(), 2);
    clock.jump(1ms);
    EXPECT_TRUE(ana.mesh->onlinePeers().isEmpty()) << "heard 7 s ago";
    clock.jump(3s);
    ana.mesh->handle(incoming(MsgType::hello, "p1"));
    EXPECT_EQ(changes.count(), 3) << "10 s of silence, then back";
    // A peer that comes back is the known one again, not a third entry.
    EXPECT_EQ(ana.mesh->peers().size(), 2);
}

TEST_F(MeshTest, AlarmTrafficIsHandedToTheRelayAndRelayMessagesAreNotPostedBack) {
    Device& ana = started("Ana");
    const ActiveAlarm own = ana.mesh->raiseAlarm();
    EXPECT_EQ(ana.relay.forwarded, QStringList{QStringLiteral("alarm ") + own.id});

    ana.relay.forwarded.clear();
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    // An alarm heard on the network is passed to the relay together with this device's own
    // acknowledgement of it.
    EXPECT_EQ(ana.relay.forwarded,
              QStringList({QStringLiteral("alarm p1-1"), QStringLiteral("ack p1-1")}));
    // Comes in through the relay link's signal, the path that marks the message as seen so the
    // link need not post it again.
    Q_EMIT ana.relay.incoming(incoming(MsgType::alarm, "p2", QStringLiteral("p2-1"), true));
    EXPECT_EQ(ana.relay.seenPairs, QStringList{QStringLiteral("alarm p2-1")});
    Q_EMIT ana.relay.incoming(incoming(MsgType::clear, "p2", QStringLiteral("p2-1"), true));
    ana.mesh->handle(incoming(MsgType::clear, "p3", QStringLiteral("p1-1")));
    EXPECT_EQ(ana.relay.seenPairs,
              QStringList({QStringLiteral("alarm p2-1"), QStringLiteral("clear p2-1")}));
    // The forwarded clear names who cleared, here the sender of the network message.
    EXPECT_EQ(ana.relay.forwarded.last(), QStringLiteral("clear p1-1 by Name of p3"));

    // Every tick hands over what is active and what was cleared; the relay link posts once.
    ana.relay.forwarded.clear();
    clock.advance(1s);
    QStringList tick = ana.relay.forwarded;
    // The rule is what a tick hands over, not in which order, so the list is sorted before it is
    // compared.
    tick.sort();
    EXPECT_EQ(tick, QStringList({QStringLiteral("alarm ") + own.id,
                                 QStringLiteral("clear p1-1 by Name of p3"),
                                 QStringLiteral("clear p2-1 by Name of p2")}));
}

TEST_F(MeshTest, RemoteDevicesLeaveOutOnlinePeersAndListReachableOnesFirst) {
    Device& ana = started("Ana");
    auto remote = [](const char* id, const char* name, bool live, bool push) {
        RemoteDevice d;
        d.id = QString::fromLatin1(id);
        d.name = QString::fromLatin1(name);
        d.live = live;
        d.push = push;
        return d;
    };
    // p1 is known to the relay and, after its hello, also an online peer, so it is left out. "al"
    // is live and "Zoe" can be reached by push, so both come before "bob", who is neither.
    ana.relay.known = {remote("r1", "bob", false, false), remote("p1", "Peer", true, false),
                       remote("r2", "Zoe", false, true), remote("r3", "al", true, false)};
    ana.mesh->handle(incoming(MsgType::hello, "p1"));
    QStringList names;
    for (const RemoteDevice& d : ana.mesh->remoteDevices())
        names.append(d.name);
    EXPECT_EQ(names,
              QStringList({QStringLiteral("al"), QStringLiteral("Zoe"), QStringLiteral("bob")}));
    // Counts the same list: "al" and "Zoe", but not p1, although p1 is live.
    EXPECT_EQ(ana.mesh->remoteReachable(), 2);
}

TEST_F(MeshTest, ForgettingTheFacilityDropsEverythingAndStopsTheSound) {
    Device& ana = started("Ana");
    ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
    // Sealed 400 s ahead, outside the 300 s window, so it turns the clock warning on and gives the
    // forgetting something to reset. The peer comes from the alarm above.
    ana.mesh->handle(incoming(MsgType::hello, "p1", {}, false, 400'000));
    ana.mesh->forgetFacility();
    EXPECT_TRUE(ana.mesh->alarms().isEmpty());
    EXPECT_TRUE(ana.mesh->peers().isEmpty());
    EXPECT_FALSE(ana.mesh->clockWarning());
    EXPECT_EQ(ana.output.events.last(), QStringLiteral("stop"));
}

// What a stored change makes the running mesh do: a new transport only for a port or target
// list that differs, a forgotten facility only for a code that differs.
struct SettingsFollowCase {
    const char* name;
    SettingsChange change;
    // Both effects default to none, so a case names only the one it expects.
    bool newTransport = false;
    bool forgetsFacility = false;
};

TEST_F(MeshTest, TheMeshFollowsOnlyWhatTheStoredSettingsChanged) {
    const SettingsFollowCase cases[] = {
        {.name = "same port", .change = {.port = kTestPort}},
        {.name = "same targets", .change = {.extraTargets = QStringList{kLoopbackBroadcast}}},
        {.name = "same code", .change = {.code = kFacilityCode}},
        {.name = "name only", .change = {.name = QStringLiteral("Ana B")}},
        {.name = "new port", .change = {.port = kTestPort + 1}, .newTransport = true},
        {.name = "new targets",
         .change = {.extraTargets = QStringList{QStringLiteral("10.1.2.3")}},
         .newTransport = true},
        {.name = "new code", .change = {.code = kOtherFacilityCode}, .forgetsFacility = true},
    };
    for (const SettingsFollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Device& ana = started("Ana");
        // One peer and one alarm are put in place, so that forgetting the facility, or wrongly
        // doing so, can be seen.
        ana.mesh->handle(incoming(MsgType::hello, "p1"));
        ana.mesh->handle(incoming(MsgType::alarm, "p1", QStringLiteral("p1-1")));
        ASSERT_EQ(ana.mesh->peers().size(), 1);
        // Taken after the start, so only transports made because of the change are counted.
        const int made = ana.transportsMade;

        // The result holds a value only when the update failed.
        EXPECT_FALSE(runTask(ana.settings->update(c.change)).has_value());
        // Lets work that the update may have queued run before its effects are checked.
        QCoreApplication::processEvents();

        EXPECT_EQ(ana.transportsMade, made + (c.newTransport ? 1 : 0));
        EXPECT_EQ(ana.mesh->peers().isEmpty(), c.forgetsFacility);
        EXPECT_EQ(ana.mesh->alarms().isEmpty(), c.forgetsFacility);
        // Removes this case's device from the fixture before the next case starts its own.
        devices.clear();
    }
}

TEST_F(MeshTest, ARestartedTransportIsHeardOnItsNewPort) {
    Device& ana = started("Ana");
    Device& bea = started("Bea");
    SettingsChange moved;
    moved.port = kTestPort + 1;
    runTask(bea.settings->update(moved));
    // The cast holds because devices made with a bus use the loopback transport.
    EXPECT_EQ(static_cast<const LoopbackTransport*>(bea.mesh->transport())->port(), kTestPort + 1);

    const ActiveAlarm first = ana.mesh->raiseAlarm();
    run(500ms);
    EXPECT_FALSE(bea.mesh->alarm(first.id).has_value()) << "different ports";

    // Replacing Ana's transport does not end her active alarm, so a later repetition reaches Bea
    // on the port they now share.
    runTask(ana.settings->update(moved));
    run(3500ms);
    EXPECT_TRUE(bea.mesh->alarm(first.id).has_value());
    EXPECT_EQ(ana.mesh->alarm(first.id)->ackedBy, QSet<QString>{bea.id()});
}

TEST(MeshOutput, AHeardAlarmTakesOverTheHostAndItsClearGivesItBack) {
    ScriptedHost host;
    ManualClock clock;
    QTemporaryDir dir;
    auto settings = runTask(Settings::load(dir.path(), QStringLiteral("en_US")));
    SettingsChange change;
    // The code has to be stored before the facility key is used below; a fresh directory holds
    // none.
    change.code = kFacilityCode;
    change.language = QStringLiteral("en");
    runTask(settings->update(change));
    auto history = runTask(AlarmHistory::load(dir.path()));
    SoundLibrary library(dir.path());
    NativeAlarmOutput output(*settings, library, true);
    OfflineRelayLink relay;
    // The transport factory gives nothing and the service is not started; handle() is its only
    // source of messages, and network messages are taken without a start.
    MeshService mesh(
        *history, output, relay, *settings, [] { return nullptr; }, clock);

    Msg alarm;
    alarm.type = MsgType::alarm;
    alarm.groupId = settings->facilityKey()->groupId();
    alarm.senderId = QStringLiteral("p1");
    alarm.alarmId = QStringLiteral("p1-1");
    alarm.originName = QStringLiteral("Ana");
    alarm.originLocation = QStringLiteral("Room 12");
    mesh.handle(Incoming{alarm, QStringLiteral("127.0.0.9"), false, clock.now()});
    // The calls to the host are not complete when handle() returns, so they are awaited before the
    // list is read.
    ScriptedHost::settle();
    ASSERT_EQ(host.methods(), std::vector<std::string>{"alarmStart"});
    const auto* body = host.calls[0].arguments.find("body");
    // find() gives a null pointer when there is no such argument, and the next line would
    // dereference it.
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->get<std::string>()->find("Ana"), std::string::npos);

    // A copy keeps the alarm id, which is what ties the clear to the alarm.
    Msg clear = alarm;
    clear.type = MsgType::clear;
    mesh.handle(Incoming{clear, QStringLiteral("127.0.0.9"), false, clock.now()});
    ScriptedHost::settle();
    // The full list shows one start and one stop, with no further call to the host in between.
    EXPECT_EQ(host.methods(), (std::vector<std::string>{"alarmStart", "alarmStop"}));
}

} // namespace
