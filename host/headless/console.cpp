/*
 * Connects the input lines, the command runner and the JSON output. Lines become parsed commands
 * in a queue, and a single coroutine takes them out one by one, awaiting each answer before it
 * starts the next. Mesh and health changes are written directly from their signals, so events can
 * appear between a command and its answer.
 */
#include "console.h"

#include "console_json.h"
#include "core/native.h"
#include "health/health_monitor.h"
#include "health_json.h"
#include "history/alarm_history.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"

namespace velmora {

namespace {

MeshView viewOf(const MeshService& mesh) {
    MeshView view;
    QList<Peer> peers = mesh.peers();
    view.peers.reserve(peers.size());
    for (Peer& peer : peers) {
        // Asked before the peer is moved into the view: within the braces the move would come
        // first and isOnline() would get an emptied peer.
        const bool online = mesh.isOnline(peer);
        view.peers.push_back({std::move(peer), online});
    }
    view.remotes = mesh.remoteDevices();
    view.alarms = mesh.alarms();
    view.clockWarning = mesh.clockWarning();
    // Holds a reference to the mesh, so a view must not outlive it.
    view.clearedBy = [&mesh](const QString& id) { return mesh.clearedBy(id); };
    return view;
}

ConsoleCommand quitCommand() {
    ConsoleCommand quit;
    quit.kind = ConsoleCommand::Kind::quit;
    return quit;
}

} // namespace

Console::Console(Settings& settings, MeshService& mesh, AlarmHistory& history,
                 HealthMonitor& health, SelfTest& selfTest, ProvisionReport provision,
                 JsonLines& out, int inputFd, QObject* parent)
    : QObject(parent), _settings(settings), _mesh(mesh), _history(history), _health(health),
      _out(out), _runner(settings, mesh, health, selfTest, std::move(provision)),
      _inputFd(inputFd) {}

void Console::start() {
    _out.writeFirst({{"event", "started"},
                     {"deviceId", utf8(_settings.deviceId())},
                     {"configured", _settings.isConfigured()},
                     {"port", _settings.port()}});
    // Reports the present state once by hand, since the signals connected below only tell of later
    // changes.
    _report();
    _reportHealth();
    connect(&_mesh, &MeshService::changed, this, &Console::_report);
    connect(&_health, &HealthMonitor::changed, this, &Console::_reportHealth);
    // Input waits in its pipe until now, so no command runs before "started".
    _reader = std::make_unique<LineReader>(_inputFd);
    // A line that parses to nothing is passed over without an answer.
    connect(_reader.get(), &LineReader::line, this, [this](const QString& line) {
        if (auto parsed = parseCommand(line))
            _enqueue(std::move(*parsed));
    });
    // Queued like a command, so the error is written in its turn among the answers.
    connect(_reader.get(), &LineReader::overlong, this,
            [this] { _enqueue(CommandError{QStringLiteral("line too long")}); });
    // End of input asks to quit, after the commands before it.
    connect(_reader.get(), &LineReader::ended, this, [this] { _enqueue(quitCommand()); });
}

void Console::_report() {
    for (const auto& event : _events.next(viewOf(_mesh)))
        _out.write(event);
}

void Console::_reportHealth() {
    // Nothing to tell before the first run has finished.
    if (_health.checks().isEmpty())
        return;
    _out.write(eventJson("health", {{"checks", healthJson(_health.checks())}}));
}

void Console::_enqueue(ParsedCommand command) {
    if (_quitting)
        return;
    _pending.enqueue(std::move(command));
    // A running drain picks up the new entry in its own loop; starting a second one would let two
    // commands overlap.
    if (!_draining)
        QCoro::connect(_drain(), this, [] {});
}

QCoro::Task<> Console::_drain() {
    // Set before the first suspension, so lines that arrive while a command is awaited are only
    // queued.
    _draining = true;
    while (!_pending.isEmpty() && !_quitting) {
        const ParsedCommand next = _pending.dequeue();
        if (const auto* error = std::get_if<CommandError>(&next)) {
            _out.write({{"error", utf8(error->text)}});
            continue;
        }
        const auto command = std::get<ConsoleCommand>(next);
        // The answer to "quit" is written here, before the shutdown below begins.
        _out.write(co_await _runner.run(command));
        if (command.kind == ConsoleCommand::Kind::quit) {
            // Set before the awaits, so input arriving during the flush is dropped. From "status",
            // "quit", "raise" sent together, the first two are answered and the third is never
            // run.
            _quitting = true;
            // The last clear or acknowledgement must reach history.json before the end.
            co_await _history.flushed();
            co_await Native::quit();
        }
    }
    _draining = false;
}

} // namespace velmora
