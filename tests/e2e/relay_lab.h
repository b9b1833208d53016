#pragma once

#include "headless_device.h"
#include "mesh_lab.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <variant>
#include <vector>

// Two devices that share no network: each namespace's only link is a veth pair to a third
// namespace, which runs the relay server and forwards nothing. Device i has 198.18.0.(10+4i)/30
// with its default route through the relay side, 198.18.0.(9+4i); the relay listens on
// 198.18.0.1 and presents a certificate for that address, signed by a CA made for the lab.
class RelayLab {
public:
    static constexpr int kDevices = 2;

    // The lab with its relay listening, or why it cannot be made here.
    static std::variant<std::unique_ptr<RelayLab>, QString> create();
    ~RelayLab();

    RelayLab(const RelayLab&) = delete;
    RelayLab& operator=(const RelayLab&) = delete;

    // Starts device `index` on the lab's relay, without waiting.
    HeadlessDevice& launch(int index, const std::optional<DeviceSetup>& setup = std::nullopt);
    HeadlessDevice& device(int index) { return *_devices.at(index); }
    static QString deviceAddress(int index);
    // All lines of every device and the relay's error output, for failure messages.
    std::string transcript();

private:
    explicit RelayLab(QString prefix) : _prefix(std::move(prefix)), _devices(kDevices) {}
    std::optional<QString> _build();
    std::optional<QString> _startRelay();
    QString _relayNamespace() const;
    QString _deviceNamespace(int index) const;

    const QString _prefix;
    QTemporaryDir _data;
    QString _caFile;
    QStringList _made;
    QProcess _relay;
    QByteArray _relayErrors;
    std::vector<std::unique_ptr<HeadlessDevice>> _devices;
};

// Makes a RelayLab, or skips the test and says why.
#define RELAY_LAB_OR_SKIP(lab)                                                                     \
    auto lab##Made = RelayLab::create();                                                           \
    if (const auto* lab##Why = std::get_if<QString>(&lab##Made)) {                                 \
        std::fprintf(stderr, "e2e skipped: %s\n", qPrintable(*lab##Why));                          \
        GTEST_SKIP() << lab##Why->toStdString();                                                   \
    }                                                                                              \
    RelayLab& lab = *std::get<std::unique_ptr<RelayLab>>(lab##Made)
