#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velmora {

// One console command, its argument already checked.
struct ConsoleCommand {
    enum class Kind {
        name,
        location,
        newFacility,
        join,
        port,
        targets,
        drill,
        raise,
        clear,
        mute,
        status,
        selftest,
        help,
        quit
    };
    Kind kind = Kind::status;
    QString text; // name, location, facility code (normal form) or alarm id
    int port = 0;
    QStringList targets;
    bool on = false; // drill

    bool operator==(const ConsoleCommand&) const = default;
};

struct CommandError {
    QString text;
    bool operator==(const CommandError&) const = default;
};

using ParsedCommand = std::variant<ConsoleCommand, CommandError>;

// Reads one input line; nothing for a blank line.
std::optional<ParsedCommand> parseCommand(const QString& line);
// The word that starts the command and names its reply.
QString commandWord(ConsoleCommand::Kind kind);

} // namespace velmora
