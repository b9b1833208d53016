/*
 * Turns one line of console input into a checked command or an error text. parseCommand trims the
 * line and cuts it at the first whitespace; the word is looked up in the table, and withArgument
 * then applies the rules of that kind to the rest. Only the constant table and the compiled
 * patterns outlive a call, so lines can be parsed in any order. commandWord reads the same table
 * the other way round.
 */
#include "console_command.h"

#include "security/facility_code.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace velmora {

namespace {

using Kind = ConsoleCommand::Kind;

// Each kind and each word stands here once, so the lookup gives one answer in both directions. The
// count must match the rows: one row too many does not compile, one too few leaves a last pair
// with a null text.
constexpr std::array<std::pair<Kind, const char*>, 14> kWords{{
    {Kind::name, "name"},
    {Kind::location, "location"},
    {Kind::newFacility, "new-facility"},
    {Kind::join, "join"},
    {Kind::port, "port"},
    {Kind::targets, "targets"},
    {Kind::drill, "drill"},
    {Kind::raise, "raise"},
    {Kind::clear, "clear"},
    {Kind::mute, "mute"},
    {Kind::status, "status"},
    {Kind::selftest, "selftest"},
    {Kind::help, "help"},
    {Kind::quit, "quit"},
}};

// The comparison is exact and case-sensitive: "raise" is found, "Raise" is not.
std::optional<Kind> kindOf(const QString& word) {
    for (const auto& [kind, text] : kWords) {
        if (word == QLatin1String(text))
            return kind;
    }
    return std::nullopt;
}

CommandError error(const QString& text) {
    return CommandError{text};
}

// Expects an argument that is already trimmed; `word` serves only the error texts. Each case sets
// just the fields its kind uses and leaves the others at their defaults, which the defaulted
// operator== compares too.
ParsedCommand withArgument(Kind kind, const QString& word, const QString& argument) {
    ConsoleCommand command;
    command.kind = kind;
    switch (kind) {
    case Kind::name:
    case Kind::location:
    case Kind::clear:
    case Kind::mute:
        // An argument of nothing but blanks arrives here empty, so it is refused as well.
        if (argument.isEmpty())
            return error(word + (kind == Kind::clear || kind == Kind::mute
                                     ? QStringLiteral(" needs an alarm id")
                                     : QStringLiteral(" needs a text")));
        command.text = argument;
        return command;
    case Kind::join: {
        if (argument.isEmpty())
            return error(QStringLiteral("join needs a facility code"));
        auto code = normalizeFacilityCode(argument);
        if (!code)
            return error(QStringLiteral("not a whole facility code: ") + argument);
        // Keeps the normalized code, while the error above quotes the argument as it was typed.
        command.text = *code;
        return command;
    }
    case Kind::port: {
        bool ok = false;
        const int port = argument.toInt(&ok);
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        // toInt alone would take "+80" as 80, so the pattern insists on bare digits. "99999999999"
        // passes the pattern but overflows int and leaves `ok` false; "0" and "65536" fail the
        // range.
        if (!ok || !digits.match(argument).hasMatch() || port < 1 || port > 65535)
            return error(QStringLiteral("port needs a number from 1 to 65535"));
        command.port = port;
        return command;
    }
    case Kind::targets: {
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        // A run of commas and blanks counts as one separator: "a, b" gives two entries. No
        // argument gives an empty list, which is a valid command and not an error. The entries
        // themselves are not checked here.
        command.targets = argument.split(separators, Qt::SkipEmptyParts);
        return command;
    }
    case Kind::drill:
        if (argument != QLatin1String("on") && argument != QLatin1String("off"))
            return error(QStringLiteral("drill takes on or off"));
        // Only "on" and "off" get this far, so anything but "on" means off.
        command.on = argument == QLatin1String("on");
        return command;
    case Kind::newFacility:
    case Kind::raise:
    case Kind::status:
    case Kind::selftest:
    case Kind::help:
    case Kind::quit:
        // Extra text is refused, not ignored: "raise now" gives an error and no command.
        if (!argument.isEmpty())
            return error(word + QStringLiteral(" takes no argument"));
        return command;
    }
    // Every listed kind has returned by now; this covers a value outside the enum.
    return error(QStringLiteral("unknown command"));
}

} // namespace

std::optional<ParsedCommand> parseCommand(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    const qsizetype space = trimmed.indexOf(whitespace);
    const QString word = space < 0 ? trimmed : trimmed.left(space);
    // "name  Front desk" is cut at index 4: the word is "name", the rest " Front desk", and the
    // second trim removes the extra blank. Blanks inside the argument stay.
    const QString argument = space < 0 ? QString() : trimmed.mid(space + 1).trimmed();
    const auto kind = kindOf(word);
    if (!kind)
        return error(QStringLiteral("unknown command: ") + word + QStringLiteral(" (try help)"));
    return withArgument(*kind, word, argument);
}

QString commandWord(ConsoleCommand::Kind kind) {
    for (const auto& [k, text] : kWords) {
        if (k == kind)
            return QString::fromLatin1(text);
    }
    return {};
}

} // namespace velmora
