/*
 * Gathers what the health checks need, has them evaluated and announces a changed result. A run
 * stores the slow readings (host probe, networks, sound file) in fields; _inputs joins them with
 * what the mesh, relay and settings say at that moment, and _evaluate compares the new list with
 * the last. A mesh change goes straight to _evaluate and reuses the stored readings. The _running
 * and _again flags keep runs from overlapping.
 */
#include "health/health_monitor.h"

#include "core/native.h"
#include "health/relay_contact.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "sounds/sound_library.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QUrl>

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Counts interfaces, not addresses: the break after the first match makes a card with two IPv4
// addresses count once.
int upIpv4Networks() {
    int count = 0;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                !entry.ip().isLoopback()) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Compares the size alone, not the content; one byte more or less is already the wrong length.
SoundFileState soundFileState(const QString& path, qint64 expected) {
    const QFileInfo file(path);
    if (!file.exists())
        return SoundFileState::missing;
    return file.size() == expected ? SoundFileState::ok : SoundFileState::wrongLength;
}

} // namespace

// The dot in the suffix matters: "relay.invalid" is refused, while a host such as "notinvalid"
// still passes.
bool namesRelay(const QUrl& url) {
    const QString host = url.host();
    return url.isValid() && !host.isEmpty() && host != QLatin1String("invalid") &&
           !host.endsWith(QLatin1String(".invalid"));
}

HealthMonitor::HealthMonitor(Settings& settings, MeshService& mesh, SoundLibrary& library,
                             const RelayContact& relay, bool relayNamed, Clock& clock,
                             QObject* parent)
    : QObject(parent), _settings(settings), _mesh(mesh), _library(library), _relay(relay),
      _relayNamed(relayNamed), _clock(clock) {}

HealthMonitor::~HealthMonitor() = default;

QCoro::Task<> HealthMonitor::start() {
    connect(&_settings, &Settings::changed, this, &HealthMonitor::refresh);
    connect(&_mesh, &MeshService::changed, this, [this] {
        // Before the first run there is nothing of the host to show with it.
        if (!_checks.isEmpty())
            _evaluate();
    });
    // The timer is owned by this object, so its callback cannot outlive the `this` it captures.
    _schedule = _clock.every(30s, [this] { refresh(); });
    co_await run();
}

// Starts a run without waiting for it; the callback is empty because results are announced through
// changed().
void HealthMonitor::refresh() {
    QCoro::connect(run(), this, [] {});
}

QCoro::Task<> HealthMonitor::run() {
    // Requests made during a run share one repeat: three of them set the same flag, cause one more
    // pass and all resume on settled().
    if (_running) {
        _again = true;
        co_await qCoro(this, &HealthMonitor::settled);
        co_return;
    }
    _running = true;
    do {
        _again = false;
        // Who holds the port is asked only while this program cannot bind it: finding out
        // reads every process's descriptors.
        const bool bound = _mesh.transport() && _mesh.transport()->isBound();
        _probe = co_await Native::healthProbe(bound ? 0 : _settings.port());
        _upNetworks = upIpv4Networks();
        // Read anew in each pass, so a repeat picks up a sound chosen in the meantime.
        const QString soundId = _settings.soundId();
        _soundFile = soundFileState(_library.pathOf(soundId), SoundLibrary::expectedBytes(soundId));
        // Evaluated before the repair, so the fault is visible while the file is being written.
        _evaluate();
        if (_soundFile != SoundFileState::ok) {
            // Checked once more after one repair: a folder that cannot be written stays a fault.
            co_await _repairSoundFile();
            _soundFile =
                soundFileState(_library.pathOf(soundId), SoundLibrary::expectedBytes(soundId));
            _evaluate();
        }
    } while (_again);
    // Cleared before the signal, so a listener that asks for another run starts one instead of
    // waiting for a settled() that has already been sent.
    _running = false;
    Q_EMIT settled();
}

QCoro::Task<> HealthMonitor::_repairSoundFile() {
    const QString soundId = _settings.soundId();
    // A file of the wrong size is not the sound: it goes, and the library writes it anew.
    if (_soundFile == SoundFileState::wrongLength)
        QFile::remove(_library.pathOf(soundId));
    _library.forget(soundId);
    (void)co_await _library.ensure(soundId);
}

HealthInputs HealthMonitor::_inputs() const {
    HealthInputs in;
    in.port = _settings.port();
    in.portBound = _mesh.transport() && _mesh.transport()->isBound();
    // Until the first probe has returned, holder, speaker and autostart stay empty, and the sound
    // and autostart checks read as not applicable.
    if (_probe) {
        in.portHolder = _probe->portHolder;
        if (_probe->speaker)
            in.sound = SoundOutputLevel{_probe->speaker->present, _probe->speaker->volume,
                                        _probe->speaker->muted};
        in.autostart = _probe->autostart;
    }
    in.upNetworks = _upNetworks;
    // Keeps the latest lastSeen of all peers; with no peers the value stays empty.
    for (const Peer& peer : _mesh.peers()) {
        if (!in.lastPeerHeard || peer.lastSeen > *in.lastPeerHeard)
            in.lastPeerHeard = peer.lastSeen;
    }
    in.soundFile = _soundFile;
    in.relayNamed = _relayNamed;
    in.relayAnsweredAt = _relay.answeredAt();
    in.relayFailingSince = _relay.failingSince();
    in.clockWarning = _mesh.clockWarning();
    return in;
}

void HealthMonitor::_evaluate() {
    QList<HealthCheck> checks = evaluateHealth(_inputs(), _clock.now());
    // An equal list ends here without a signal, so the regular runs do not make screens redraw for
    // nothing.
    if (checks == _checks)
        return;
    // Stored before the signal, so listeners that call checks() get the new list.
    _checks = std::move(checks);
    Q_EMIT changed();
}

} // namespace velmora
