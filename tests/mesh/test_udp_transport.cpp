/*
 * Runs a real UdpTransport over loopback sockets, with a manual clock in place of time. The
 * fixture owns the key, the clock and the list of delivered messages; Probe peers seal and send
 * datagrams and record what they hear. Sockets are served only while the event loop runs, so a
 * test has to pump after sending and before it checks traffic. Retries, target refreshes and the
 * unicast window move only when the clock is advanced.
 */
#include "mesh/udp_transport.h"

#include "mesh/datagram_intake.h"

#include "mesh_fixture.h"

#include <gtest/gtest.h>

#include <QThread>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

const QString kCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");

// The type stays at its default, hello, and the group comes from the same code as the fixture's
// key. `unicast` asks the receiver to send copies straight back to the sender's address.
Msg helloFrom(const char* id, bool unicast = false) {
    Msg msg;
    msg.senderId = QString::fromLatin1(id);
    msg.groupId = keyOf(kCode).groupId();
    msg.wantsUnicast = unicast;
    return msg;
}

class TransportTest : public ::testing::Test {
protected:
    std::unique_ptr<UdpTransport> transport(QStringList targets = {kLoopbackBroadcast}) {
        // The callback returns a reference to the fixture's own optional, so a test can reset or
        // replace `key` under a running transport. The explicit return type keeps it a reference;
        // without it the lambda would return a temporary copy.
        auto t = std::make_unique<UdpTransport>(
            kTestPort, std::move(targets),
            [this]() -> const std::optional<FacilityKey>& { return key; }, clock);
        QObject::connect(t.get(), &UdpTransport::incoming,
                         [this](const Incoming& in) { received.push_back(in); });
        return t;
    }

    ManualClock clock;
    std::optional<FacilityKey> key = keyOf(kCode);
    // In order of arrival, including the transport's own datagrams when the broadcast brings them
    // back.
    std::vector<Incoming> received;
};

TEST_F(TransportTest, SealsOnceAndDeliversWhatOpensWithSenderAndSealingTime) {
    auto a = transport();
    runTask(a->start());
    ASSERT_TRUE(a->isBound());
    Probe probe(kCode);

    a->send(helloFrom("d1"));
    pump();
    ASSERT_EQ(probe.heard.size(), 1u);
    EXPECT_EQ(probe.heard[0].senderId, QStringLiteral("d1"));

    // Old enough to differ from the arrival time yet still fresh, so the last check fails if the
    // time of receipt is reported instead of the time of sealing.
    const QDateTime sealedAt = clock.now().addSecs(-42);
    probe.send(helloFrom("d2"), sealedAt);
    pump();
    // Its own datagram comes back too; the mesh, not the transport, drops it by device id.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].msg.senderId, QStringLiteral("d1"));
    EXPECT_EQ(received[1].msg.senderId, QStringLiteral("d2"));
    EXPECT_EQ(received[1].from, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(received[1].viaRelay);
    EXPECT_EQ(received[1].sealedAt, sealedAt);
}

// The largest message this system sends seals to a few KiB; what is larger is refused unread,
// however genuine, and a copy of a sealed datagram is taken once.
TEST_F(TransportTest, TakesOneCopyOfEachSealAndNothingLargerThan16KiB) {
    auto a = transport();
    runTask(a->start());
    Probe probe(kCode);
    const auto sealedOf = [&](qsizetype nameLength) {
        Msg hello = helloFrom("big");
        hello.senderName = QString(nameLength, u'n');
        return probe.key.seal(hello.encode(), clock.now());
    };
    QByteArray largest = sealedOf(12'000);
    // Adds one character per seal until the datagram first passes the limit, so it is too large by
    // as little as possible. It is otherwise genuine, which leaves size as the only reason to
    // refuse it.
    for (qsizetype name = 12'000; largest.size() <= kLargestMeshDatagram; name += 1)
        largest = sealedOf(name);
    const QByteArray fits = sealedOf(2'000);
    probe.sendRaw(largest);
    probe.sendRaw(fits);
    probe.sendRaw(fits);
    pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].msg.senderName.size(), 2'000);
}

// The datagrams fail at different stages: a foreign key, bytes that are no seal, and sealed
// content that does not decode. The good hello goes last, so its arrival proves that none of them
// stopped the reading.
TEST_F(TransportTest, DropsWhatDoesNotOpenOrDecodeAndKeepsReceiving) {
    auto a = transport();
    runTask(a->start());
    Probe other(QStringLiteral("AAAAAAAAAAAAAAAAAAAA"));
    Probe probe(kCode);

    other.send(helloFrom("stranger"), clock.now()); // another facility
    // An IPv4 packet holds 65,535 bytes; less 20 for the IP header and 8 for the UDP header,
    // 65,507 remain.
    probe.sendRaw(QByteArray(65'507, 'x'));         // the largest datagram there is
    probe.sendRaw(QByteArray("\xff\xfe{"));
    probe.sendRaw(probe.key.seal("{\"p\":\"panic\",\"v\":1}", clock.now())); // no message
    Msg ack = helloFrom("d3");
    ack.type = MsgType::ack; // an ack without an alarm id is not a message
    probe.sendRaw(probe.key.seal(ack.encode(), clock.now()));
    probe.send(helloFrom("d2"), clock.now());
    pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].msg.senderId, QStringLiteral("d2"));
}

TEST_F(TransportTest, WithoutAKeyNothingIsSentAndNothingReceived) {
    auto a = transport();
    runTask(a->start());
    Probe probe(kCode);
    // Only the transport loses its key. The probe holds its own, so its hello is still properly
    // sealed and would be delivered if a key were set.
    key.reset();
    a->send(helloFrom("d1"));
    probe.send(helloFrom("d2"), clock.now());
    pump();
    EXPECT_EQ(probe.raw.size(), 1u) << "only the probe's own datagram";
    EXPECT_TRUE(received.empty());

    key = keyOf(kCode); // a code set later works at once
    a->send(helloFrom("d1"));
    pump();
    // One, not two: the hello sent while there was no key was dropped, not queued for later.
    EXPECT_EQ(probe.count(MsgType::hello, QStringLiteral("d1")), 1);
}

// Sealing the same message twice gives two datagrams that both count as new. A receiver reached
// through two targets can only recognise the duplicate if both carry the same bytes.
TEST_F(TransportTest, OneSealServesEveryDestination) {
    auto a = transport({kLoopbackBroadcast, QStringLiteral("127.0.0.2")});
    runTask(a->start());
    Probe everyone(kCode);
    Probe second(kCode, kTestPort, QHostAddress(QStringLiteral("127.0.0.2")));
    a->send(helloFrom("d1"));
    pump();
    ASSERT_EQ(everyone.raw.size(), 1u);
    ASSERT_EQ(second.raw.size(), 1u);
    EXPECT_EQ(everyone.raw[0], second.raw[0]) << "the same nonce and ciphertext";
}

TEST_F(TransportTest, DrainsEveryWaitingDatagramInOneReadEvent) {
    auto a = transport();
    runTask(a->start());
    Probe probe(kCode);
    // Each call seals the hello anew, so all fifty are distinct; copies of a single seal would be
    // delivered once.
    for (int i = 0; i < 50; ++i)
        probe.send(helloFrom("d2"), clock.now());
    // All of them wait in the socket before the event loop looks at it once.
    QThread::msleep(50);
    // A single pass instead of pump(), so one look at the socket has to yield all fifty.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 50u);
}

TEST_F(TransportTest, AListenerThatClosesTheTransportStopsTheReading) {
    auto a = transport();
    runTask(a->start());
    // Connected after the fixture's listener, and Qt calls slots in connection order, so the first
    // message is recorded before the close. The close runs inside the signal with datagrams still
    // waiting, and none of those may be delivered.
    QObject::connect(a.get(), &UdpTransport::incoming, [&] { runTask(a->close()); });
    Probe probe(kCode);
    for (int i = 0; i < 5; ++i)
        probe.send(helloFrom("d2"), clock.now());
    QThread::msleep(50);
    pump();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FALSE(a->isBound());
}

TEST_F(TransportTest, UnicastAskersGetCopiesFor15SecondsOnce) {
    auto a = transport({}); // limited broadcast only: unreachable here, and ignored
    runTask(a->start());
    // Octets of one, two and three digits: the sender goes through its text form and back.
    Probe asker(kCode, kTestPort, QHostAddress(QStringLiteral("127.10.200.4")));
    asker.send(helloFrom("phone", true), clock.now(), QStringLiteral("127.0.0.1"));
    pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].from, QStringLiteral("127.10.200.4"));

    a->send(helloFrom("d1"));
    pump();
    EXPECT_EQ(asker.count(MsgType::hello, QStringLiteral("d1")), 1);
    EXPECT_TRUE(a->isBound()) << "a destination that cannot be reached is no socket failure";

    // One millisecond past the 15 seconds since the request. The count below is cumulative, so
    // staying at 1 means the second hello did not arrive.
    clock.advance(15'001ms);
    a->send(helloFrom("d1"));
    pump();
    EXPECT_EQ(asker.count(MsgType::hello, QStringLiteral("d1")), 1) << "the window has passed";
}

// The same address is reached both as a configured target and as an asker; the two have to be
// merged, or it would hear each message twice.
TEST_F(TransportTest, AUnicastAskerThatIsATargetGetsOneCopy) {
    auto a = transport({QStringLiteral("127.0.0.2")});
    runTask(a->start());
    Probe asker(kCode, kTestPort, QHostAddress(QStringLiteral("127.0.0.2")));
    asker.send(helloFrom("phone", true), clock.now(), QStringLiteral("127.0.0.1"));
    pump();
    a->send(helloFrom("d1"));
    pump();
    EXPECT_EQ(asker.count(MsgType::hello, QStringLiteral("d1")), 1);
}

TEST_F(TransportTest, RetriesABusyPortEvery2SecondsUntilItIsFree) {
    auto blocker = std::make_unique<QUdpSocket>();
    // DontShareAddress makes this bind exclusive, so the transport cannot share the port as it
    // does with the probes.
    ASSERT_TRUE(blocker->bind(QHostAddress::AnyIPv4, kTestPort, QAbstractSocket::DontShareAddress));
    auto a = transport();
    runTask(a->start());
    EXPECT_FALSE(a->isBound());
    clock.advance(2s);
    EXPECT_FALSE(a->isBound()) << "still busy";

    blocker.reset();
    // Attempts fall at 0, 2 and 4 seconds. The port is free from the second one on, yet nothing
    // happens at 3.999 s; the last millisecond triggers the bind.
    clock.advance(1999ms);
    EXPECT_FALSE(a->isBound());
    clock.advance(1ms);
    ASSERT_TRUE(a->isBound());
    Probe probe(kCode);
    probe.send(helloFrom("d2"), clock.now());
    pump();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(TransportTest, CloseWinsOverAPendingRebind) {
    auto blocker = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(blocker->bind(QHostAddress::AnyIPv4, kTestPort, QAbstractSocket::DontShareAddress));
    auto a = transport();
    bool finished = false;
    QObject::connect(a.get(), &UdpTransport::finished, [&] { finished = true; });
    runTask(a->start());
    runTask(a->close());
    EXPECT_TRUE(finished);
    // With the port free again, a retry that survived the close would succeed, and 10 seconds
    // leave room for five of them.
    blocker.reset();
    clock.advance(10s);
    EXPECT_FALSE(a->isBound());
    EXPECT_EQ(clock.pendingCount(), 0u) << "no rebind and no refresh left";
}

TEST_F(TransportTest, TargetsAreTheBroadcastsThenTheExtraTargetsRefreshedEvery30s) {
    auto a = transport({QStringLiteral("10.0.0.9")});
    runTask(a->start());
    const QList<QHostAddress> expected{QHostAddress(QStringLiteral("255.255.255.255")),
                                       QHostAddress(QStringLiteral("10.0.0.9"))};
    EXPECT_EQ(a->targets(), expected);
    // A single timer also shows that the bind succeeded, since a failed one would have left a
    // retry pending.
    EXPECT_EQ(clock.pendingCount(), 1u) << "the refresh timer";
    clock.advance(30s);
    pump();
    // Unchanged after a refresh: the list is rebuilt, not appended to, and keeps its order.
    EXPECT_EQ(a->targets(), expected);
}

} // namespace
