/*
 * Drives headless devices through steps the scenarios have in common: launch, wait for the mesh,
 * command, silence and shutdown. The steps read the JSON lines that devices write and add a
 * non-fatal gtest failure for a miss. A caller that cannot go on after a miss therefore has to
 * assert the returned bool.
 */
#include "scenario_steps.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstdio>

std::string utf8(const QString& text) {
    return text.toStdString();
}

double millis(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

void report(const std::string& what, double ms) {
    std::printf("[ e2e      ] %s: %.1f ms\n", what.c_str(), ms);
    std::fflush(stdout);
}

bool startDevices(MeshLab& lab, std::initializer_list<std::pair<int, DeviceSetup>> devices) {
    // All launches come before the first wait, so the devices start side by side.
    for (const auto& [index, setup] : devices)
        lab.launch(index, setup);
    for (const auto& [index, setup] : devices) {
        if (!lab.device(index).waitStarted()) {
            ADD_FAILURE() << "no start:\n" << lab.device(index).transcript();
            return false;
        }
    }
    return true;
}

bool waitMeshFormed(MeshLab& lab, std::initializer_list<int> devices, int timeoutMs) {
    bool formed = true;
    for (int listener : devices) {
        for (int speaker : devices) {
            if (speaker == listener)
                continue;
            const std::string id = utf8(lab.device(speaker).deviceId());
            auto online = [id](const nlohmann::ordered_json& line) {
                return textOf(line, "event") == "peer" && textOf(line, "id") == id &&
                       flagOf(line, "online") && !textOf(line, "name").empty();
            };
            // The timeout holds for each ordered pair, not for the call: four devices make 12
            // waits, so 6000 ms can add up to 72 s.
            if (!lab.device(listener).waitFor(online, timeoutMs)) {
                ADD_FAILURE() << lab.device(listener).label().toStdString() << " never heard "
                              << lab.device(speaker).label().toStdString();
                // A miss does not end the loops, so the log names each pair that failed.
                formed = false;
            }
        }
    }
    if (!formed)
        ADD_FAILURE() << lab.transcript();
    return formed;
}

bool staysQuiet(HeadlessDevice& device, const HeadlessDevice::Match& match, size_t from, int ms) {
    if (auto line = device.waitFor(match, ms, from)) {
        ADD_FAILURE() << device.label().toStdString() << " wrote " << line->json.dump();
        return false;
    }
    return true;
}

nlohmann::ordered_json expectReply(HeadlessDevice& device, const QString& command) {
    const DeviceLine answer = device.command(command);
    // The reply must repeat the command's first word: "port 47475" has to be answered with "port".
    const std::string word = utf8(command.section(u' ', 0, 0));
    EXPECT_EQ(textOf(answer.json, "reply"), word)
        << device.label().toStdString() << " on \"" << utf8(command) << "\": " << answer.json.dump()
        << "\n"
        << device.transcript();
    return answer.json;
}

void expectCleanExits(MeshLab& lab) {
    // Input is closed on all devices before any exit is awaited; an index without a running device
    // gives null and is skipped.
    for (int i = 0; i < lab.net().size(); ++i) {
        if (HeadlessDevice* device = lab.running(i))
            device->endInput();
    }
    for (int i = 0; i < lab.net().size(); ++i) {
        if (HeadlessDevice* device = lab.running(i)) {
            EXPECT_EQ(device->waitExit(), 0) << device->transcript();
        }
    }
}
