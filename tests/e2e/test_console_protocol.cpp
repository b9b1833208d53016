#include "scenario_steps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// Returns the complete status answer with nothing taken out. Comparing two results for equality
// therefore works only while status holds no value that changes by itself.
ordered_json statusWithoutTime(HeadlessDevice& device) {
    return expectReply(device, QStringLiteral("status"));
}

// A headless device on a network where nobody else is: no speaker, no relay in this build, and
// the system starts it.
ordered_json healthOfALoneDevice() {
    auto check = [](const char* id, const char* state, const char* text) {
        return ordered_json{{"id", id}, {"state", state}, {"text", text}};
    };
    return ordered_json::array({
        check("port", "ok", "The alarm port 47474 is open"),
        check("network", "ok", "Connected to a network"),
        check("heard", "warning", "No other computer heard yet"),
        check("sound", "none", "This device has no speaker"),
        check("soundFile", "ok", "Alarm sound ready"),
        check("relay", "none", "No relay"),
        check("clock", "ok", "The clock is right"),
        check("autostart", "none", "Started by the system"),
    });
}

} // namespace

// One real device, alone in its namespace: the protocol's answers, errors that change nothing,
// and a clean quit.
TEST(ConsoleProtocol, AnswersEveryCommandAndRefusesBadOnesWithoutChange) {
    MESH_LAB_OR_SKIP(lab, 1);
    HeadlessDevice& device = lab.launch(0);
    ASSERT_TRUE(device.waitStarted()) << device.transcript();
    const ordered_json& started = device.lines().front().json;
    EXPECT_EQ(started, (ordered_json{{"event", "started"},
                                     {"deviceId", utf8(device.deviceId())},
                                     {"configured", false},
                                     {"port", 47474}}));
    EXPECT_EQ(device.deviceId().size(), 16);
    // Host calls made during the start-up come after "started".
    EXPECT_TRUE(device.waitFor(isEventWith("host", "method", "takePush"), 2000));

    const ordered_json blank = statusWithoutTime(device);
    EXPECT_EQ(blank, (ordered_json{{"reply", "status"},
                                   {"deviceId", utf8(device.deviceId())},
                                   {"configured", false},
                                   {"name", ""},
                                   {"location", ""},
                                   {"port", 47474},
                                   {"peers", ordered_json::array()},
                                   {"remotes", ordered_json::array()},
                                   {"alarms", ordered_json::array()},
                                   {"clockWarning", false},
                                   {"health", healthOfALoneDevice()},
                                   {"selfTest", nullptr}}));

    struct Refused {
        const char* command;
        const char* error;
    };
    const Refused refused[] = {
        {"raise", "not configured: set name, location and a facility (new-facility or join) first"},
        {"mute nobody-1", "no active alarm: nobody-1"},
        {"port 70000", "port needs a number from 1 to 65535"},
        {"join ABC", "not a whole facility code: ABC"},
        {"drill maybe", "drill takes on or off"},
        {"name", "name needs a text"},
        {"fly away", "unknown command: fly (try help)"},
    };
    for (const auto& r : refused) {
        const DeviceLine answer = device.command(QString::fromUtf8(r.command));
        EXPECT_EQ(answer.json, (ordered_json{{"error", r.error}})) << r.command;
    }
    EXPECT_EQ(statusWithoutTime(device), blank);
    // A line too long to be a command is refused too, and the next one still works.
    const DeviceLine overlong = device.command(QString(70000, u'x'));
    EXPECT_EQ(overlong.json, (ordered_json{{"error", "line too long"}}));
    EXPECT_EQ(statusWithoutTime(device), blank);

    EXPECT_EQ(device.command(QStringLiteral("help")).json, (ordered_json{{"reply", "help"}}));
    expectReply(device, QStringLiteral("name Ana"));
    expectReply(device, QStringLiteral("location Room 1"));
    EXPECT_FALSE(flagOf(statusWithoutTime(device), "configured"));
    const ordered_json created = expectReply(device, QStringLiteral("new-facility"));
    EXPECT_EQ(textOf(created, "code").size(), 24u) << created.dump();
    EXPECT_TRUE(flagOf(statusWithoutTime(device), "configured"));
    expectReply(device, QStringLiteral("targets 198.18.0.77, 198.18.0.78"));
    expectReply(device, QStringLiteral("targets"));
    expectReply(device, QStringLiteral("drill on"));

    const size_t mark = device.lineCount();
    const ordered_json raised = expectReply(device, QStringLiteral("raise"));
    const std::string id = textOf(raised, "id");
    const auto alarm = device.waitFor(isEventWith("alarm", "id", id), 2000, mark);
    ASSERT_TRUE(alarm) << device.transcript();
    EXPECT_TRUE(flagOf(alarm->json, "drill"));
    EXPECT_TRUE(flagOf(alarm->json, "mine"));
    expectReply(device, QStringLiteral("mute ") + QString::fromStdString(id));
    const ordered_json status = statusWithoutTime(device);
    ASSERT_EQ(status.at("alarms").size(), 1u) << status.dump();
    EXPECT_EQ(status.at("alarms").at(0), (ordered_json{{"id", id},
                                                       {"originId", utf8(device.deviceId())},
                                                       {"originName", "Ana"},
                                                       {"originLocation", "Room 1"},
                                                       {"drill", true},
                                                       {"mine", true},
                                                       {"muted", true},
                                                       {"acks", ordered_json::array()}}));
    // A clear works for any id, known or not.
    expectReply(device, QStringLiteral("clear someone-else-1"));
    expectReply(device, QStringLiteral("clear ") + QString::fromStdString(id));
    EXPECT_TRUE(device.waitFor(isEventWith("cleared", "id", id), 2000, mark));

    // quit answers, reaches the host, and the program ends with 0.
    EXPECT_EQ(device.command(QStringLiteral("quit")).json, (ordered_json{{"reply", "quit"}}));
    EXPECT_EQ(device.endInputAndWait(), 0) << device.transcript();
    EXPECT_TRUE(device.waitFor(isEventWith("host", "method", "quit"), 0));
}
