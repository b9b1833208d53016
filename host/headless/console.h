#pragma once

#include "command_runner.h"
#include "json_lines.h"
#include "line_reader.h"
#include "mesh_events.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQueue>
#include <QString>

#include <memory>

namespace velmora {

class AlarmHistory;
class HealthMonitor;
class SelfTest;
class MeshService;
class Settings;

// The headless front end: commands from a line reader, answers and events as JSON lines.
// Commands run one at a time in the order they came; events are written as the mesh changes.
class Console : public QObject {
    Q_OBJECT
public:
    Console(Settings& settings, MeshService& mesh, AlarmHistory& history, HealthMonitor& health,
            SelfTest& selfTest, ProvisionReport provision, JsonLines& out, int inputFd,
            QObject* parent = nullptr);

    // Writes the "started" event, the state as it is, and from then on everything that happens.
    void start();

private:
    void _enqueue(ParsedCommand command);
    QCoro::Task<> _drain();
    void _report();
    void _reportHealth();

    Settings& _settings;
    MeshService& _mesh;
    AlarmHistory& _history;
    HealthMonitor& _health;
    JsonLines& _out;
    CommandRunner _runner;
    MeshEvents _events;
    const int _inputFd;
    std::unique_ptr<LineReader> _reader; // from start on
    QQueue<ParsedCommand> _pending;
    bool _draining = false;
    bool _quitting = false;
};

} // namespace velmora
