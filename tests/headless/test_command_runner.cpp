#include "command_runner.h"
#include "health/health_monitor.h"
#include "health/relay_contact.h"
#include "health/self_test.h"
#include "sounds/sound_library.h"

#include "mesh_fixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");
const QString kOtherCode = QStringLiteral("AAAAAAAAAAAAAAAAAAAA");

// A console command given to a running device that has heard a peer and its alarm.
struct ConsoleCase {
    const char* name;
    ConsoleCommand command;
    bool newTransport = false;
    bool forgetsFacility = false;
};

class CommandRunnerTest : public ::testing::TestWithParam<ConsoleCase> {
protected:
    ManualClock clock;
    LoopbackBus bus;
};

TEST_P(CommandRunnerTest, ASettingCommandChangesOnlyWhatItChanges) {
    const ConsoleCase& c = GetParam();
    Device ana(clock, QStringLiteral("Ana"), kCode, kTestPort, &bus);
    ana.start();
    Msg hello;
    hello.type = MsgType::hello;
    hello.groupId = keyOf(kCode).groupId();
    hello.senderId = QStringLiteral("p1");
    hello.senderName = QStringLiteral("Bea");
    hello.senderLocation = QStringLiteral("Room 2");
    Msg alarm = hello;
    alarm.type = MsgType::alarm;
    alarm.alarmId = QStringLiteral("p1-1");
    for (const Msg& msg : {hello, alarm})
        ana.mesh->handle({.msg = msg, .from = QStringLiteral("10.0.0.2"), .sealedAt = clock.now()});
    ASSERT_EQ(ana.mesh->peers().size(), 1);
    ASSERT_EQ(ana.mesh->alarms().size(), 1);
    const int made = ana.transportsMade;

    SoundLibrary library(ana.dir.path());
    RelayContact relay(clock);
    HealthMonitor health(*ana.settings, *ana.mesh, library, relay, false, clock);
    SelfTest selfTest(*ana.settings, *ana.mesh, library, true, clock, ana.dir.path());
    CommandRunner runner(*ana.settings, *ana.mesh, health, selfTest, {});
    const auto answer = runTask(runner.run(c.command));
    QCoreApplication::processEvents();

    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    EXPECT_EQ(ana.transportsMade, made + (c.newTransport ? 1 : 0));
    EXPECT_EQ(ana.mesh->peers().isEmpty(), c.forgetsFacility);
    EXPECT_EQ(ana.mesh->alarms().isEmpty(), c.forgetsFacility);
}

ConsoleCommand command(ConsoleCommand::Kind kind, const QString& text = {}, int port = 0,
                       const QStringList& targets = {}) {
    ConsoleCommand c;
    c.kind = kind;
    c.text = text;
    c.port = port;
    c.targets = targets;
    return c;
}

using Kind = ConsoleCommand::Kind;

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRunnerTest,
    ::testing::Values(
        ConsoleCase{.name = "JoinTheCodeInUse", .command = command(Kind::join, kCode)},
        ConsoleCase{.name = "JoinAnotherFacility",
                    .command = command(Kind::join, kOtherCode),
                    .forgetsFacility = true},
        ConsoleCase{
            .name = "NewFacility", .command = command(Kind::newFacility), .forgetsFacility = true},
        ConsoleCase{.name = "SamePort", .command = command(Kind::port, {}, kTestPort)},
        ConsoleCase{.name = "NewPort",
                    .command = command(Kind::port, {}, kTestPort + 1),
                    .newTransport = true},
        ConsoleCase{.name = "SameTargets",
                    .command = command(Kind::targets, {}, 0, QStringList{kLoopbackBroadcast})},
        ConsoleCase{.name = "NewTargets",
                    .command = command(Kind::targets, {}, 0, QStringList{u"10.1.2.3"_qs}),
                    .newTransport = true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
