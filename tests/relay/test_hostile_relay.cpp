// A headless device on a relay that answers what an attacker, or anyone holding a certificate
// the device trusts, would send: it must keep running, keep its watch rate, hear an alarm on
// the local network, and quit cleanly with the relay's requests still in flight.
#include "headless_device.h"
#include "mesh/msg.h"
#include "mesh_lab.h"
#include "scripted_https_server.h"
#include "security/facility_key.h"
#include "test_tls.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>

using namespace std::chrono_literals;
using velmora::Msg;
using velmora::MsgType;

namespace {

const QString kFacility = QStringLiteral("35ERFYBEPQC91TVJQK92");
constexpr int kDevicePort = 47602;

QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Watch answers of the relay's shape with `value` in one place.
QByteArray hostileAnswer(const char* shape, const QByteArray& value) {
    return QByteArray(shape).replace("@", value);
}

QByteArray emptyDevices(int count) {
    QByteArray list = "{\"v\":2,\"devices\":[{}";
    for (int i = 1; i < count; ++i)
        list += ",{}";
    return list + "]}";
}

struct HostileCase {
    const char* name;
    ScriptedHttpsServer::Answer answer;
};

// About 200 KB of nesting, as in the answers that used to bring every device down.
const QByteArray kDeepNesting = nestedArrays(100000);
// Past the 4 MB cap of an answer.
const QByteArray kOverTheCap = "{\"v\":1,\"x\":\"" + QByteArray(5 << 20, 'a') + "\"}";

const HostileCase kHostileAnswers[] = {
    {"a nesting in a device's name",
     {.body = hostileAnswer(R"({"v":2,"devices":[{"dev":"d","name":@}]})", kDeepNesting)}},
    {"a nesting in a device's id",
     {.body = hostileAnswer(R"({"v":2,"devices":[{"dev":@,"name":"Bo"}]})", kDeepNesting)}},
    {"a nesting in an active alarm's entry",
     {.body = hostileAnswer(R"({"v":2,"active":[{"a":@,"pkt":"p","acks":{}}]})", kDeepNesting)}},
    {"a nesting in an acknowledgement",
     {.body =
          hostileAnswer(R"({"v":2,"active":[{"a":"x","pkt":"p","acks":{"d":@}}]})", kDeepNesting)}},
    {"numbers and structures where texts belong",
     {.body = R"({"v":2,"devices":[{"dev":1,"name":{"a":[1]}},{"dev":"e","loc":true}],)"
              R"("active":[{"a":[1],"pkt":{},"acks":{"d":2}}],"cleared":{"x":[]}})"}},
    {"a swarm of 1.39 million empty devices under the cap", {.body = emptyDevices(1390000)}},
    {"a NUL byte and junk after the answer", {.body = QByteArray("{\"v\":1}\0junk", 12)}},
    {"an answer over the cap, announced", {.body = kOverTheCap}},
    {"an answer over the cap, without its length", {.body = kOverTheCap, .announceLength = false}},
    {"a body trickled a byte at a time", {.body = "{}", .trickle = 100ms}},
    {"every watch answered at once", {.body = "{\"v\":1}"}},
};

class HostileRelayTest : public ::testing::Test {
protected:
    // A device of the facility on the scripted relay, started and listening.
    std::unique_ptr<HeadlessDevice> launch() {
        writeDeviceSettings(folder.path(), {QStringLiteral("Ana"), QStringLiteral("Sala 1"),
                                            kFacility, kDevicePort});
        auto device =
            std::make_unique<HeadlessDevice>(QStringLiteral("device on a hostile relay"), QString(),
                                             folder.path(), headlessEnvironment(),
                                             QStringList{QStringLiteral(RELAY_HEADLESS_DEVICE_PATH),
                                                         server.url().toString(), tls.caFile});
        EXPECT_TRUE(device->waitStarted()) << device->transcript();
        return device;
    }

    // What another device of the facility would send on the local network.
    QByteArray sealed(MsgType type, const QString& alarmId) const {
        Msg msg;
        msg.type = type;
        msg.groupId = key->groupId();
        msg.senderId = QStringLiteral("dev-b");
        msg.senderName = QStringLiteral("Bo");
        msg.senderLocation = QStringLiteral("Front desk");
        msg.alarmId = alarmId;
        if (type == MsgType::alarm) {
            msg.originId = msg.senderId;
            msg.originName = msg.senderName;
            msg.originLocation = msg.senderLocation;
        }
        return key->seal(msg.encode(), QDateTime::currentDateTimeUtc());
    }
    void sendOnTheLan(const QByteArray& datagram) {
        for (int copy = 0; copy < 3; ++copy)
            lan.writeDatagram(datagram, QHostAddress::LocalHost, kDevicePort);
    }
    static QString newAlarmId() {
        return QStringLiteral("dev-b-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    }
    qsizetype watchesSeen() const {
        qsizetype watches = 0;
        for (const auto& request : server.requests)
            watches += request.head.startsWith("POST /v1/watch ") ? 1 : 0;
        return watches;
    }

    QTemporaryDir folder;
    velmora::test::TestTls tls = velmora::test::makeTestTls(folder.path());
    ScriptedHttpsServer server{tls};
    std::optional<velmora::FacilityKey> key = velmora::FacilityKey::fromCode(kFacility);
    QUdpSocket lan;
};

TEST_F(HostileRelayTest, TheDeviceOutlivesEachAnswerHearsTheLanAndQuits) {
    ASSERT_TRUE(key);
    for (const auto& c : kHostileAnswers) {
        SCOPED_TRACE(c.name);
        server.answer = c.answer;
        server.requests.clear();
        QElapsedTimer elapsed;
        elapsed.start();
        const auto device = launch();
        // The relay's answers come in, and are read, for a second.
        for (int wait = 0; wait < 50 && server.requests.isEmpty(); ++wait)
            HeadlessDevice::pump(100);
        EXPECT_FALSE(server.requests.isEmpty()) << device->transcript();
        HeadlessDevice::pump(1000);
        ASSERT_EQ(device->waitExit(0), -1) << "the device is gone\n" << device->transcript();

        const QString alarm = newAlarmId();
        const size_t from = device->lineCount();
        sendOnTheLan(sealed(MsgType::alarm, alarm));
        EXPECT_TRUE(device->waitFor(isEventWith("alarm", "id", alarm.toStdString()), 3000, from))
            << device->transcript();

        // At most five watches in any five seconds, however the relay answers.
        if (elapsed.elapsed() < 5000) {
            EXPECT_LE(watchesSeen(), 5);
        }
        EXPECT_EQ(device->endInputAndWait(10000), 0) << device->transcript();
    }
}

TEST_F(HostileRelayTest, AGenuineAlarmHandedBackAfterItsClearDoesNotSoundAgain) {
    ASSERT_TRUE(key);
    server.answer = {.body = "{\"v\":1}", .delay = 200ms};
    const auto device = launch();
    const QString alarm = newAlarmId();
    const QByteArray raised = sealed(MsgType::alarm, alarm);
    sendOnTheLan(raised);
    ASSERT_TRUE(device->waitFor(isEventWith("alarm", "id", alarm.toStdString()), 3000))
        << device->transcript();
    sendOnTheLan(sealed(MsgType::clear, alarm));
    ASSERT_TRUE(device->waitFor(isEventWith("cleared", "id", alarm.toStdString()), 3000))
        << device->transcript();

    // The relay hands the sealed alarm back, as it once carried it.
    const size_t from = device->lineCount();
    server.answer.body = QByteArray(R"({"v":2,"active":[{"a":")") + alarm.toUtf8() +
                         R"(","pkt":")" + raised.toBase64() + R"(","acks":{}}]})";
    HeadlessDevice::pump(1500);
    EXPECT_FALSE(device->waitFor(isEventWith("alarm", "id", alarm.toStdString()), 0, from))
        << device->transcript();
    EXPECT_EQ(device->endInputAndWait(10000), 0) << device->transcript();
}

} // namespace
