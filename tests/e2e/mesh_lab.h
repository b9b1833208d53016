#pragma once

#include "headless_device.h"
#include "netns_lab.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// What a device's settings.json holds before it starts.
struct DeviceSetup {
    QString name;
    QString location;
    QString code;
    int port = 47474;
};

// Writes `setup` as the settings.json of the data folder `dir`.
void writeDeviceSettings(const QString& dir, const DeviceSetup& setup);
// The environment of a headless device: no display of any kind, silent, plus `extra`.
QProcessEnvironment headlessEnvironment(const QProcessEnvironment& extra = {});

// Headless devices, one per namespace of a NetnsLab, each with its own data folder in one
// temporary folder. Devices go first on teardown, then the namespaces.
class MeshLab {
public:
    static std::variant<std::unique_ptr<MeshLab>, QString> create(int devices);

    // Starts device `index` (its settings file written first when given), without waiting.
    HeadlessDevice& launch(int index, const std::optional<DeviceSetup>& setup = std::nullopt,
                           const QProcessEnvironment& extra = {},
                           const QStringList& command = sondrelHeadless());
    HeadlessDevice& device(int index) { return *_devices.at(index); }
    // The device when it was launched, else nothing.
    HeadlessDevice* running(int index) { return _devices.at(index).get(); }
    const NetnsLab& net() const { return *_net; }
    // All lines of every device, for failure messages.
    std::string transcript() const;

    ~MeshLab();

private:
    MeshLab(std::unique_ptr<NetnsLab> net) : _net(std::move(net)), _devices(_net->size()) {}

    std::unique_ptr<NetnsLab> _net;
    QTemporaryDir _data;
    std::vector<std::unique_ptr<HeadlessDevice>> _devices;
};

// The environment that moves a device's wall clock `offset` ahead (libfaketime syntax, such as
// "+6m") and leaves its monotonic clock alone; nothing when libfaketime is not installed.
std::optional<QProcessEnvironment> clockAheadEnvironment(const QString& offset);
// Whether nftables can be used.
bool haveNft();

// Makes `lab` with `devices` namespaces, or skips the test and says why.
#define MESH_LAB_OR_SKIP(lab, devices)                                                             \
    auto lab##Made = MeshLab::create(devices);                                                     \
    if (const auto* lab##Why = std::get_if<QString>(&lab##Made)) {                                 \
        std::fprintf(stderr, "e2e skipped: %s\n", qPrintable(*lab##Why));                          \
        GTEST_SKIP() << lab##Why->toStdString();                                                   \
    }                                                                                              \
    MeshLab& lab = *std::get<std::unique_ptr<MeshLab>>(lab##Made)
