#include "scenario_steps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

using nlohmann::ordered_json;

// Two computers that nobody touched start with the administrator's file: both are in the
// facility at once, with the host's name put in, and the locked keys refuse the console.
TEST(Provisioning, UntouchedComputersJoinTheFacilityAtFirstStart) {
    MESH_LAB_OR_SKIP(lab, 2);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("provision.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"code":"7k3m q9x2 hb4t d8rw 6pzn","name":"PC {hostname}","location":"Library",
        "locked":["code","port"],"revision":3,"colour":"red"})");
    out.close();
    QProcessEnvironment env;
    env.insert(QStringLiteral("VELMORA_PROVISION_FILE"), file);

    HeadlessDevice& first = lab.launch(0, std::nullopt, env);
    HeadlessDevice& second = lab.launch(1, std::nullopt, env);
    ASSERT_TRUE(first.waitStarted()) << first.transcript();
    ASSERT_TRUE(second.waitStarted()) << second.transcript();
    EXPECT_TRUE(flagOf(first.lines().front().json, "configured"));

    const std::string name = "PC " + utf8(QSysInfo::machineHostName());
    const ordered_json status = expectReply(first, QStringLiteral("status"));
    EXPECT_EQ(status.at("name"), name);
    EXPECT_EQ(status.at("location"), "Library");
    EXPECT_EQ(status.at("provision"), (ordered_json{{"revision", 3},
                                                    {"locked", {"code", "port"}},
                                                    {"error", R"(unknown key "colour")"}}));
    EXPECT_TRUE(first.waitFor(isEventWith("peer", "id", utf8(second.deviceId())), 6000))
        << first.transcript();

    EXPECT_EQ(first.command(QStringLiteral("port 5000")).json,
              (ordered_json{{"error", "settings not saved: port is managed by this computer's "
                                      "administrator"}}));
    EXPECT_EQ(first.command(QStringLiteral("new-facility")).json.at("error"),
              "settings not saved: code is managed by this computer's administrator");
    expectReply(first, QStringLiteral("location Reading room"));
    expectCleanExits(lab);
}
