#pragma once

#include "console_command.h"
#include "settings/provision_at_start.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>

namespace velmora {

class HealthMonitor;
class MeshService;
class SelfTest;
class Settings;
struct SettingsChange;

// Carries out one console command on the device's services and gives its answer: a reply, or
// an error that leaves everything as it was.
class CommandRunner {
public:
    CommandRunner(Settings& settings, MeshService& mesh, HealthMonitor& health, SelfTest& selfTest,
                  ProvisionReport provision)
        : _settings(settings), _mesh(mesh), _health(health), _selfTest(selfTest),
          _provision(std::move(provision)) {}

    QCoro::Task<nlohmann::ordered_json> run(ConsoleCommand command);

private:
    QCoro::Task<std::optional<QString>> _update(SettingsChange change);
    nlohmann::ordered_json _status() const;

    Settings& _settings;
    MeshService& _mesh;
    HealthMonitor& _health;
    SelfTest& _selfTest;
    const ProvisionReport _provision;
};

} // namespace velmora
