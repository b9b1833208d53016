/*
 * Runs the same tests against the Qt and the Linux datagram socket through their shared interface,
 * then two timing tests against the Linux one alone. The fixture binds the socket under test to
 * kTestPort and a plain QUdpSocket to a second loopback address, so each side can send to the
 * other. Datagrams pass through the kernel, so a test first sleeps or pumps the event loop and
 * only then reads. The readable signal wakes the reader, and receiveWaiting hands over what is
 * queued until its callback returns false.
 */
#include "mesh/linux_datagram_socket.h"
#include "mesh/qt_datagram_socket.h"

#include "mesh_fixture.h"

#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>

using namespace velmora;

namespace {

struct Implementation {
    const char* name;
    // Gives an empty pointer when the port cannot be bound, which the test of a held port relies
    // on.
    std::function<std::unique_ptr<DatagramSocket>(quint16)> bind;
};

const Implementation kImplementations[] = {
    {"qt",
     [](quint16 port) { return std::unique_ptr<DatagramSocket>(QtDatagramSocket::bind(port)); }},
    {"linux",
     [](quint16 port) { return std::unique_ptr<DatagramSocket>(LinuxDatagramSocket::bind(port)); }},
};

const QHostAddress kOther(QStringLiteral("127.0.0.2"));

struct Received {
    // Holds its own copy, because the reader is given a view that owns no bytes.
    QByteArray datagram;
    QHostAddress sender;
};

class DatagramSocketTest : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override {
        socket = GetParam().bind(kTestPort);
        ASSERT_TRUE(socket);
        QObject::connect(socket.get(), &DatagramSocket::readable, [this] { ++wakeUps; });
        // Port 0 lets the system pick a free port; the fixed address is what shows up as the
        // sender.
        ASSERT_TRUE(other.bind(kOther, 0));
    }

    // Everything waiting, read in one go once it has all arrived.
    std::vector<Received> receiveWaiting(int stopAfter = -1) {
        std::vector<Received> got;
        // The callback's result says whether to go on. With stopAfter 2 the second datagram makes
        // the size 2 and the result false; the default of -1 equals no size, so the queue is read
        // to its end.
        socket->receiveWaiting([&](QByteArrayView datagram, const QHostAddress& sender) {
            got.push_back({datagram.toByteArray(), sender});
            return static_cast<int>(got.size()) != stopAfter;
        });
        return got;
    }

    void sendFromOther(const QByteArray& datagram) {
        other.writeDatagram(datagram, QHostAddress::LocalHost, kTestPort);
    }

    std::unique_ptr<DatagramSocket> socket;
    QUdpSocket other;
    int wakeUps = 0;
};

TEST_P(DatagramSocketTest, ReadsEveryWaitingDatagramWhole) {
    // Empty, small, and the largest an IPv4 datagram can be; more than one batch in all.
    std::vector<QByteArray> sent{QByteArray(), QByteArray("x"), QByteArray(65'507, 'L')};
    // Makes 40 datagrams with the three above. Number i is written i + 1 times, so 0 gives "0" and
    // 36 gives 74 bytes; a cut, merged or reordered datagram would not match.
    for (int i = 0; i < 37; ++i)
        sent.push_back(QByteArray::number(i).repeated(i + 1));
    for (const QByteArray& datagram : sent)
        sendFromOther(datagram);
    // The sleep lets the datagrams queue up without running the event loop. The pump then delivers
    // the wake-up, whose handler only counts, so the whole queue is left for the one read below.
    QThread::msleep(50);
    pump();
    EXPECT_GE(wakeUps, 1);
    const std::vector<Received> got = receiveWaiting();
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].datagram, sent[i]) << "datagram " << i;
        EXPECT_EQ(got[i].sender, kOther);
    }
    // The first read emptied the queue, so the same datagrams are not handed out twice.
    EXPECT_TRUE(receiveWaiting().empty());
}

TEST_P(DatagramSocketTest, StopsAtOnceWhenTheReaderSaysSo) {
    for (int i = 0; i < 5; ++i)
        sendFromOther(QByteArray::number(i));
    QThread::msleep(50);
    const std::vector<Received> got = receiveWaiting(2);
    ASSERT_EQ(got.size(), 2u) << "no call after the reader said stop";
    EXPECT_EQ(got[1].datagram, QByteArray("1"));
}

TEST_P(DatagramSocketTest, SendsToADestinationAndSharesThePortForBroadcasts) {
    // Opened while the fixture's socket still holds the port; both must ask for sharing, or this
    // bind would fail.
    auto second = GetParam().bind(kTestPort);
    ASSERT_TRUE(second) << "two sharing sockets bind one port";
    socket->sendTo("to other", kOther, other.localPort());
    // Goes to the port that both sockets share, so the sender hears its own broadcast as well as
    // the second socket does.
    socket->sendTo("to everyone", QHostAddress(kLoopbackBroadcast), kTestPort);
    // A destination nobody listens on is no failure.
    bool failed = false;
    QObject::connect(socket.get(), &DatagramSocket::failed, [&] { failed = true; });
    // The signal is connected before this send, and the pump below gives a late error the time to
    // show up.
    socket->sendTo("nobody", QHostAddress(QStringLiteral("127.0.0.3")), 9);
    QThread::msleep(50);
    pump();
    ASSERT_TRUE(other.hasPendingDatagrams());
    EXPECT_EQ(other.receiveDatagram().data(), QByteArray("to other"));
    const auto heard = [](DatagramSocket& s) {
        QList<QByteArray> got;
        s.receiveWaiting([&](QByteArrayView d, const QHostAddress&) {
            got.append(d.toByteArray());
            return true;
        });
        return got;
    };
    EXPECT_EQ(heard(*socket), QList<QByteArray>{"to everyone"});
    EXPECT_EQ(heard(*second), QList<QByteArray>{"to everyone"});
    EXPECT_FALSE(failed);
}

TEST_P(DatagramSocketTest, APortHeldWithoutSharingCannotBeBound) {
    // Takes the port after kTestPort, since SetUp already has a socket on kTestPort itself.
    QUdpSocket blocker;
    ASSERT_TRUE(
        blocker.bind(QHostAddress::AnyIPv4, kTestPort + 1, QAbstractSocket::DontShareAddress));
    EXPECT_FALSE(GetParam().bind(kTestPort + 1));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ for each entry.
INSTANTIATE_TEST_SUITE_P(Implementations, DatagramSocketTest, ::testing::ValuesIn(kImplementations),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A stream of a datagram a millisecond: after its first 100 ms it is read in batches, none is
// lost, and once it stops the socket listens again, so a lone datagram still arrives.
TEST(LinuxDatagramSocketStream, IsReadInBatchesAndTheSocketListensAgainAfterIt) {
    auto socket = LinuxDatagramSocket::bind(kTestPort);
    ASSERT_TRUE(socket);
    QUdpSocket other;
    ASSERT_TRUE(other.bind(kOther, 0));
    QList<QByteArray> got;
    int wakeUps = 0;
    // Reads within the wake-up itself, so the number of wake-ups against the number of datagrams
    // shows how large the batches are.
    QObject::connect(socket.get(), &DatagramSocket::readable, [&] {
        ++wakeUps;
        socket->receiveWaiting([&](QByteArrayView datagram, const QHostAddress&) {
            got.append(datagram.toByteArray());
            return true;
        });
    });

    constexpr int kStream = 300;
    QList<QByteArray> sent;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        // The text is the datagram's index, so comparing the two lists finds loss, repetition and
        // wrong order alike.
        sent.append(QByteArray::number(sent.size()));
        other.writeDatagram(sent.last(), QHostAddress::LocalHost, kTestPort);
        if (sent.size() == kStream)
            sender.stop();
    });
    sender.start(1);
    // 300 ms for the stream at one datagram a millisecond, and 200 ms more for the last batch to
    // be read.
    pump(kStream + 200);
    // Without the full stream sent in time, the checks on batches below would say nothing.
    ASSERT_EQ(sent.size(), kStream);
    EXPECT_EQ(got, sent);
    // At most 150 wake-ups for 300 datagrams, so a batch holds two or more on average.
    EXPECT_LE(wakeUps, kStream / 2) << "a wake-up for most datagrams";

    got.clear();
    other.writeDatagram("alone", QHostAddress::LocalHost, kTestPort);
    pump(200);
    EXPECT_EQ(got, QList<QByteArray>{"alone"});
}

} // namespace

namespace {

// A flood of 5000 datagrams a second (1000 bytes each, more than the kernel's default queue
// holds in 50 ms): the timed reads come sooner, none is lost, and no read takes more than its
// bound, so the event loop gets its turn between them.
TEST(LinuxDatagramSocketStream, AFloodIsReadBeforeTheQueueFillsInBoundedReads) {
    auto socket = LinuxDatagramSocket::bind(kTestPort);
    ASSERT_TRUE(socket);
    QUdpSocket other;
    ASSERT_TRUE(other.bind(kOther, 0));
    int got = 0;
    int largestRead = 0;
    QObject::connect(socket.get(), &DatagramSocket::readable, [&] {
        int read = 0;
        socket->receiveWaiting([&](QByteArrayView, const QHostAddress&) {
            ++read;
            return true;
        });
        got += read;
        largestRead = std::max(largestRead, read);
    });

    constexpr int kPerMs = 5;
    constexpr int kFlood = 3000;
    int sent = 0;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    const QByteArray datagram(1000, 'f');
    QObject::connect(&sender, &QTimer::timeout, [&] {
        // Five datagrams a tick make 3000 in 600 ticks; the second condition keeps the total
        // exact.
        for (int i = 0; i < kPerMs && sent < kFlood; ++i, ++sent)
            other.writeDatagram(datagram, QHostAddress::LocalHost, kTestPort);
        if (sent == kFlood)
            sender.stop();
    });
    sender.start(1);
    pump(kFlood / kPerMs + 300);
    ASSERT_EQ(sent, kFlood);
    EXPECT_EQ(got, kFlood) << "the queue overflowed";

    // 300 datagrams waiting at once are read in two turns.
    for (int i = 0; i < 300; ++i)
        other.writeDatagram("w", QHostAddress::LocalHost, kTestPort);
    // Blocks the event loop on purpose, so the whole backlog is queued before the first read.
    QThread::msleep(50);
    got = 0;
    largestRead = 0;
    pump(200);
    EXPECT_EQ(got, 300);
    // With at most 256 in a read, a backlog of 300 needs a second one, for instance 256 and then
    // 44.
    EXPECT_LE(largestRead, 256);
}

} // namespace
