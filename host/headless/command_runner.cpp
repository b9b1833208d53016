/*
 * Carries out a parsed command in one coroutine and builds its JSON answer. Commands that alter
 * settings only fill in a SettingsChange and break out of the switch to one shared save at the
 * end; the others act on the services and return from inside the switch. A failure is answered
 * with a new object holding only "error", so nothing already put in the reply gets out with it.
 */
#include "command_runner.h"

#include "console_json.h"
#include "health/health_monitor.h"
#include "health/self_test.h"
#include "health_json.h"
#include "mesh/mesh_service.h"
#include "protocol_help.h"
#include "security/facility_code.h"
#include "settings/settings.h"

#include <cstdio>

namespace velmora {

using nlohmann::ordered_json;
using Kind = ConsoleCommand::Kind;

namespace {

ordered_json errorAnswer(const QString& text) {
    return {{"error", utf8(text)}};
}

} // namespace

// A returned value means failure and holds the text for the user; nothing means the change was
// saved.
QCoro::Task<std::optional<QString>> CommandRunner::_update(SettingsChange change) {
    auto failure = co_await _settings.update(std::move(change));
    if (failure)
        co_return QStringLiteral("settings not saved: ") + *failure;
    co_return std::nullopt;
}

// The command is taken by value because a coroutine keeps its own copy of such a parameter, which
// therefore stays valid across each co_await. A new kind of command must either break, to have its
// change saved, or return its own answer.
QCoro::Task<ordered_json> CommandRunner::run(ConsoleCommand command) {
    ordered_json reply{{"reply", utf8(commandWord(command.kind))}};
    SettingsChange change;
    switch (command.kind) {
    case Kind::name:
        change.name = command.text;
        break;
    case Kind::location:
        change.location = command.text;
        break;
    case Kind::newFacility:
        change.code = newFacilityCode();
        // The caller needs the generated code to join other devices to this facility. It is put in
        // the reply before the save, but if the save fails the error answer replaces the whole
        // reply, so an unsaved code is not shown.
        reply["code"] = utf8(*change.code);
        break;
    case Kind::join:
        change.code = command.text;
        break;
    case Kind::port:
        change.port = command.port;
        break;
    case Kind::targets:
        change.extraTargets = command.targets;
        break;
    case Kind::drill:
        change.drill = command.on;
        break;
    case Kind::raise:
        if (!_settings.isConfigured())
            co_return errorAnswer(QStringLiteral(
                "not configured: set name, location and a facility (new-facility or join) first"));
        // The id is what "clear" and "mute" later take as their text.
        reply["id"] = utf8(_mesh.raiseAlarm().id);
        co_return reply;
    case Kind::clear:
        // Answered alike whether or not the id names a current alarm; only "mute" looks it up
        // first.
        _mesh.clearAlarm(command.text);
        co_return reply;
    case Kind::mute:
        if (!_mesh.alarm(command.text))
            co_return errorAnswer(QStringLiteral("no active alarm: ") + command.text);
        _mesh.muteHere(command.text);
        co_return reply;
    case Kind::status:
        // The checks as they are now, not as at their last run.
        co_await _health.run();
        // Merges the status keys into the reply after the "reply" key, which stays first because
        // ordered_json keeps insertion order.
        reply.update(_status());
        co_return reply;
    case Kind::selftest:
        // start() gives a reason only when it refuses. The reply does not carry the result;
        // "status" reports it from last().
        if (auto refused = _selfTest.start())
            co_return errorAnswer(QStringLiteral("selftest refused: ") + *refused);
        co_return reply;
    case Kind::help:
        // The reply stays one short line; the text is for the person at the terminal.
        std::fputs(protocolHelp().toUtf8().constData(), stderr);
        co_return reply;
    // Only answered here; the console does the quitting once this reply is written.
    case Kind::quit:
        co_return reply;
    }

    // The mesh follows what the settings now hold: a new port or facility, nothing otherwise.
    if (auto failure = co_await _update(std::move(change)))
        co_return errorAnswer(*failure);
    co_return reply;
}

// Contains no co_await, so no other work on this thread can change the mesh or the settings
// halfway through the snapshot.
ordered_json CommandRunner::_status() const {
    // Made an array explicitly: a default-constructed JSON value is null, and an empty list should
    // print as [].
    ordered_json peers = ordered_json::array();
    for (const auto& peer : _mesh.peers())
        peers.push_back(peerJson(peer, _mesh.isOnline(peer)));
    ordered_json remotes = ordered_json::array();
    for (const auto& remote : _mesh.remoteDevices())
        remotes.push_back(remoteJson(remote));
    ordered_json alarms = ordered_json::array();
    for (const auto& alarm : _mesh.alarms()) {
        ordered_json entry = alarmJson(alarm);
        entry["muted"] = alarm.muted;
        entry["acks"] = acksJson(alarm);
        alarms.push_back(std::move(entry));
    }
    ordered_json status{{"deviceId", utf8(_settings.deviceId())},
                        {"configured", _settings.isConfigured()},
                        {"name", utf8(_settings.name())},
                        {"location", utf8(_settings.location())},
                        {"port", _settings.port()},
                        {"peers", std::move(peers)},
                        {"remotes", std::move(remotes)},
                        {"alarms", std::move(alarms)},
                        {"clockWarning", _mesh.clockWarning()},
                        {"health", healthJson(_health.checks())},
                        {"selfTest", selfTestStatus(_selfTest.last())}};
    // The key appears only when a provision was present at the start. Several errors become one
    // string, joined as "first; second".
    if (_provision.present) {
        ordered_json locked = ordered_json::array();
        for (const QString& key : _settings.locked())
            locked.push_back(utf8(key));
        ordered_json provision{{"revision", _provision.revision}, {"locked", std::move(locked)}};
        if (!_provision.errors.isEmpty())
            provision["error"] = utf8(_provision.errors.join(QStringLiteral("; ")));
        status["provision"] = std::move(provision);
    }
    return status;
}

} // namespace velmora
