#pragma once

#include "mesh_lab.h"

#include <initializer_list>
#include <string>

// Steps that several scenarios share. Each returns false (or nothing) after adding a gtest
// failure that names what was missing.

// Launches the devices with their setups and waits until every one has started.
bool startDevices(MeshLab& lab, std::initializer_list<std::pair<int, DeviceSetup>> devices);
// Waits until each of the devices has reported every other one online with its name.
bool waitMeshFormed(MeshLab& lab, std::initializer_list<int> devices, int timeoutMs = 6000);
// Runs for `ms` and checks that no line from `from` on matches.
bool staysQuiet(HeadlessDevice& device, const HeadlessDevice::Match& match, size_t from, int ms);
// Sends the command and checks that it answers {"reply": word, ...}.
nlohmann::ordered_json expectReply(HeadlessDevice& device, const QString& command);

// Ends every running device's input and checks that each exits with 0 (a sanitizer build
// fails the exit on a leak).
void expectCleanExits(MeshLab& lab);

std::string utf8(const QString& text);
double millis(qint64 ns);
// Prints one measured figure so it shows in the test log.
void report(const std::string& what, double ms);
