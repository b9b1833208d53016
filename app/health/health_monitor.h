#pragma once

#include "core/host_probe.h"
#include "core/timer_clock.h"
#include "health/health_check.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace velmora {

class MeshService;
class RelayContact;
class Settings;
class SoundLibrary;

// Runs the self-checks at start, after every settings change and every 30 s, and keeps their
// latest states. What the mesh and the relay know is read again whenever the mesh changes;
// the host, the networks and the sound file at each run. A sound file found missing or cut
// short is written again, and checked again once written.
class HealthMonitor : public QObject {
    Q_OBJECT
public:
    // `relayNamed`: this build has a relay to answer.
    HealthMonitor(Settings& settings, MeshService& mesh, SoundLibrary& library,
                  const RelayContact& relay, bool relayNamed, Clock& clock,
                  QObject* parent = nullptr);
    ~HealthMonitor() override;

    // The schedule, then the first run.
    QCoro::Task<> start();
    // One run now; one asked for while another goes on follows it, and both callers resume
    // once it has finished.
    QCoro::Task<> run();

    // The same, for screens: a list opened shows the checks as they are now.
    Q_INVOKABLE void refresh();

    const QList<HealthCheck>& checks() const { return _checks; }

Q_SIGNALS:
    // The list of checks differs from the one before.
    void changed();
    // A run, and every one asked for during it, has finished.
    void settled();

private:
    HealthInputs _inputs() const;
    void _evaluate();
    QCoro::Task<> _repairSoundFile();

    Settings& _settings;
    MeshService& _mesh;
    SoundLibrary& _library;
    const RelayContact& _relay;
    const bool _relayNamed;
    Clock& _clock;

    std::optional<HostProbe> _probe;
    int _upNetworks = 0;
    SoundFileState _soundFile = SoundFileState::ok;
    QList<HealthCheck> _checks;
    bool _running = false;
    bool _again = false;
    std::unique_ptr<PendingTimer> _schedule;
};

// True when `url` names a relay: not empty and not under the reserved ".invalid" name.
bool namesRelay(const QUrl& url);

} // namespace velmora
