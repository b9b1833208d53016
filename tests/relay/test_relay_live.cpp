// The relay client against the real relay server on 127.0.0.1 over HTTPS, with real long polls.
#include "core/https_trust.h"
#include "mesh/msg.h"
#include "relay/relay_link.h"
#include "relay/relay_post.h"
#include "relay_server.h"
#include "settings/settings.h"
#include "test_tls.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Device saves this code for each device, which puts them all in one facility; the last test then
// moves Eve to another.
const QString kCode = QStringLiteral("35ERFYBEPQC91TVJQK92");

// Runs the event loop until `done` or 10 s have passed.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10s);
    // Without WaitForMoreEvents this returns at once when nothing is pending, so the loop keeps
    // polling `done`. The 20 ms limit how long a busy queue can put off the next check.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, because the last events may have made it true just as the time ran out.
    // `done` therefore runs more than once and must change nothing.
    return done();
}

// One device of the facility: its settings and relay link, and what its link handed on.
struct Device {
    // The lambda below keeps `this`, so a Device must stay where it was built.
    Device(const QString& name, const RelayPost& post, Clock& clock) {
        settings = runTask(Settings::load(dir.path(), QStringLiteral("es_ES")));
        (void)runTask(settings->update(
            {.name = name, .location = QStringLiteral("Sala ") + name, .code = kCode}));
        // Built once the code is saved and connected before any sign-up, so that no message
        // arrives unheard.
        link = std::make_unique<RelayLink>(*settings, clock, post);
        QObject::connect(link.get(), &MeshRelayLink::incoming,
                         [this](const Incoming& in) { heard.push_back(in); });
    }
    QString id() const { return settings->deviceId(); }
    // Leaves the origin fields empty, for an alarm too; a test that compares them fills them in.
    // The device needs a facility code by now, since the group comes from its key.
    Msg message(MsgType type, const QString& alarmId) const {
        Msg msg;
        msg.type = type;
        msg.groupId = settings->facilityKey()->groupId();
        msg.senderId = id();
        msg.senderName = settings->name();
        msg.senderLocation = settings->location();
        msg.alarmId = alarmId;
        return msg;
    }
    // Looks through everything heard so far, so order and repeats don't matter, and counts only
    // what came by the relay.
    bool heardOf(MsgType type, const QString& from) const {
        for (const auto& in : heard)
            if (in.msg.type == type && in.msg.senderId == from && in.viaRelay)
                return true;
        return false;
    }
    // Id and name both have to match: the right id with an empty or old name is not enough.
    bool knows(const Device& other) const {
        for (const auto& device : link->devices())
            if (device.id == other.id() && device.name == other.settings->name())
                return true;
        return false;
    }

    // Declared first and so destroyed last: the link and the settings are gone before the folder
    // is removed.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<RelayLink> link;
    std::vector<Incoming> heard;
};

class LiveRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a proxy set up on the machine from taking the requests to 127.0.0.1.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        tls = test::makeTestTls(dir.path());
        startServer();
    }
    void TearDown() override {
        // Held watches fail with the server gone, and their links pause; a link that goes away
        // ends its paused loop.
        server.reset();
        QDeadlineTimer settle(500ms);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        devices.clear();
        QCoreApplication::processEvents();
    }

    void startServer() {
        // The old server has to be gone before a new one opens the same database file.
        server.reset();
        relay::RelayServerOptions options;
        options.tls = test::serverConfiguration(tls);
        options.databaseFile = dir.filePath(QStringLiteral("relay.sqlite"));
        // File and key are the same at each start, as the restart test needs the second server to
        // find what the first one stored.
        options.storeKey = QByteArray(32, '\x42');
        // Several holds of this length fit into the 10 s of waitUntil.
        options.limits.watchHold = 1500ms;
        server = std::make_unique<relay::RelayServer>(options);
        // Port 0 lets the system choose a free port, so `post` can only be built after this, and a
        // restart needs a new one. Devices added later get the new `post`.
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0))
            << server->errorString().toStdString();
        post = relayPostTo(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server->port())),
                           httpsConfigurationWith(tls.caFile));
    }
    Device& add(const QString& name) {
        // The vector holds pointers, so the returned reference stays valid when later devices make
        // it grow.
        devices.push_back(std::make_unique<Device>(name, post, clock));
        return *devices.back();
    }

    QTemporaryDir dir;
    test::TestTls tls;
    // Devices take the clock by reference, so it stands before them and outlives them.
    SystemClock clock;
    RelayPost post;
    std::unique_ptr<relay::RelayServer> server;
    std::vector<std::unique_ptr<Device>> devices;
};

TEST_F(LiveRelayTest, AnAlarmItsAcknowledgementAndItsClearTravelThroughTheRelay) {
    Device& ana = add(QStringLiteral("Ana"));
    Device& bo = add(QStringLiteral("Bo"));
    runTask(ana.link->signUpDesktop());
    runTask(bo.link->signUpDesktop());
    ana.link->startWatch();
    bo.link->startWatch();

    const QString alarmId = ana.id() + QStringLiteral("-1797601010797");
    Msg alarm = ana.message(MsgType::alarm, alarmId);
    // Filled in so that the comparison below covers the origin fields too.
    alarm.originId = ana.id();
    alarm.originName = ana.settings->name();
    alarm.originLocation = ana.settings->location();
    ana.link->forward(alarm);
    ASSERT_TRUE(waitUntil([&] { return bo.heardOf(MsgType::alarm, ana.id()); }));
    // The whole message has to come through unchanged, and be the first thing Bo hears.
    EXPECT_EQ(bo.heard.front().msg, alarm);

    bo.link->forward(bo.message(MsgType::ack, alarmId));
    ASSERT_TRUE(waitUntil([&] { return ana.heardOf(MsgType::ack, bo.id()); }));
    // Checked only after Ana has heard it, when the relay has surely handed it on.
    EXPECT_FALSE(bo.heardOf(MsgType::ack, bo.id())) << "its own acknowledgement stays out";

    bo.link->forward(bo.message(MsgType::clear, alarmId), bo.settings->name());
    ASSERT_TRUE(waitUntil([&] { return ana.heardOf(MsgType::clear, bo.id()); }));

    // The lists come with watch answers and may arrive later than the messages, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return ana.knows(bo) && bo.knows(ana); }));
    EXPECT_FALSE(ana.knows(ana));
}

TEST_F(LiveRelayTest, ARestartedRelayKeepsTheRegistrationsAndTheActiveAlarm) {
    Device& ana = add(QStringLiteral("Ana"));
    Device& bo = add(QStringLiteral("Bo"));
    runTask(ana.link->signUpDesktop());
    runTask(bo.link->signUpDesktop());
    bo.link->startWatch();
    const QString alarmId = ana.id() + QStringLiteral("-1797601010797");
    // Ana has signed up but doesn't watch; sending works without it.
    ana.link->forward(ana.message(MsgType::alarm, alarmId));
    // Bo hearing it proves that the relay took the alarm before the restart.
    ASSERT_TRUE(waitUntil([&] { return bo.heardOf(MsgType::alarm, ana.id()); }));

    startServer();
    // A device that first registers after the restart hears the alarm in that answer, and its
    // first watch lists both devices registered before.
    Device& cy = add(QStringLiteral("Cy"));
    runTask(cy.link->signUpDesktop());
    ASSERT_TRUE(waitUntil([&] { return cy.heardOf(MsgType::alarm, ana.id()); }));
    cy.link->startWatch();
    EXPECT_TRUE(waitUntil([&] { return cy.knows(ana) && cy.knows(bo); }));
}

TEST_F(LiveRelayTest, ADeviceOfAnotherFacilityHearsNothing) {
    Device& ana = add(QStringLiteral("Ana"));
    Device& eve = add(QStringLiteral("Eve"));
    (void)runTask(eve.settings->update({.code = QStringLiteral("ABCDEFGHJKMNPQRSTVWX")}));
    runTask(ana.link->signUpDesktop());
    runTask(eve.link->signUpDesktop());
    // Eve watches before the alarm goes out, so one that crossed between facilities could reach
    // her.
    eve.link->startWatch();
    ana.link->forward(ana.message(MsgType::alarm, ana.id() + QStringLiteral("-1")));
    // Bo is the control: once he has heard the alarm, the relay has handed it out, and Eve's
    // silence means something.
    Device& bo = add(QStringLiteral("Bo"));
    runTask(bo.link->signUpDesktop());
    bo.link->startWatch();
    ASSERT_TRUE(waitUntil([&] { return bo.heardOf(MsgType::alarm, ana.id()); }));
    // No message of any type, not just no alarm.
    EXPECT_TRUE(eve.heard.empty());
    EXPECT_FALSE(eve.knows(ana));
}

} // namespace
