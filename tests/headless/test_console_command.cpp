#include "console_command.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace velmora;
using Kind = ConsoleCommand::Kind;

namespace {

// Base of the other builders, which each fill one more field; whatever they do not set keeps its
// default.
ConsoleCommand command(Kind kind) {
    ConsoleCommand c;
    c.kind = kind;
    return c;
}

ConsoleCommand withText(Kind kind, const char* text) {
    ConsoleCommand c = command(kind);
    c.text = QString::fromUtf8(text);
    return c;
}

ConsoleCommand withPort(int port) {
    ConsoleCommand c = command(Kind::port);
    c.port = port;
    return c;
}

ConsoleCommand withTargets(QStringList targets) {
    ConsoleCommand c = command(Kind::targets);
    c.targets = std::move(targets);
    return c;
}

ConsoleCommand drill(bool on) {
    ConsoleCommand c = command(Kind::drill);
    c.on = on;
    return c;
}

// A typed line and the whole command it must give, argument included.
struct GoodCase {
    const char* line;
    ConsoleCommand expected;
};

class GoodCommands : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommands, ParseToTheirCommand) {
    const auto parsed = parseCommand(QString::fromUtf8(GetParam().line));
    ASSERT_TRUE(parsed.has_value());
    const auto* got = std::get_if<ConsoleCommand>(&*parsed);
    // The message is built just when the pointer is null, that is when the parser gave an error,
    // so its text can be taken from the variant.
    ASSERT_NE(got, nullptr) << std::get<CommandError>(*parsed).text.toStdString();
    EXPECT_EQ(*got, GetParam().expected);
}

// The form a code has after parsing: upper case and without dashes. The three join lines below,
// dashed, plain and lower case, must all end up as this.
const char* kNormalCode = "7K3MQ9X2HB4TD8RW6PZN";

INSTANTIATE_TEST_SUITE_P(
    Table, GoodCommands,
    ::testing::Values(
        GoodCase{"name Ana María", withText(Kind::name, "Ana María")},
        GoodCase{"name   Ana  ", withText(Kind::name, "Ana")},
        GoodCase{"location Room 12 · east", withText(Kind::location, "Room 12 · east")},
        GoodCase{"location\tHall", withText(Kind::location, "Hall")},
        GoodCase{"new-facility", command(Kind::newFacility)},
        GoodCase{"join 7K3M-Q9X2-HB4T-D8RW-6PZN", withText(Kind::join, kNormalCode)},
        GoodCase{"join 7K3MQ9X2HB4TD8RW6PZN", withText(Kind::join, kNormalCode)},
        GoodCase{"join 7k3m-q9x2-hb4t-d8rw-6pzn", withText(Kind::join, kNormalCode)},
        GoodCase{"port 47475", withPort(47475)}, GoodCase{"port 1", withPort(1)},
        GoodCase{"port 65535", withPort(65535)},
        GoodCase{"targets 198.18.0.9,host.example",
                 withTargets({QStringLiteral("198.18.0.9"), QStringLiteral("host.example")})},
        GoodCase{"targets a, b ,,c",
                 withTargets({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})},
        GoodCase{"targets", withTargets({})}, GoodCase{"targets  ", withTargets({})},
        GoodCase{"drill on", drill(true)}, GoodCase{"drill off", drill(false)},
        GoodCase{"raise", command(Kind::raise)}, GoodCase{"  raise  ", command(Kind::raise)},
        GoodCase{"raise\r", command(Kind::raise)},
        GoodCase{"clear 00112233aabbccdd-1700000000000",
                 withText(Kind::clear, "00112233aabbccdd-1700000000000")},
        GoodCase{"clear unknown-id", withText(Kind::clear, "unknown-id")},
        GoodCase{"mute a-1", withText(Kind::mute, "a-1")},
        GoodCase{"status", command(Kind::status)}, GoodCase{"selftest", command(Kind::selftest)},
        GoodCase{"help", command(Kind::help)}, GoodCase{"quit", command(Kind::quit)}));

// The error is compared in full, so changing the wording of a message means changing it here too.
struct BadCase {
    const char* line;
    const char* error;
};

class BadCommands : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommands, AnswerTheirError) {
    const auto parsed = parseCommand(QString::fromUtf8(GetParam().line));
    // An error is still a result: an empty optional is kept for blank lines.
    ASSERT_TRUE(parsed.has_value());
    const auto* got = std::get_if<CommandError>(&*parsed);
    ASSERT_NE(got, nullptr) << GetParam().line;
    EXPECT_EQ(got->text.toStdString(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadCommands,
    ::testing::Values(
        BadCase{"shout", "unknown command: shout (try help)"},
        BadCase{"Raise", "unknown command: Raise (try help)"},
        BadCase{"{\"cmd\":1}", "unknown command: {\"cmd\":1} (try help)"},
        BadCase{"name", "name needs a text"}, BadCase{"name    ", "name needs a text"},
        BadCase{"location", "location needs a text"}, BadCase{"join", "join needs a facility code"},
        BadCase{"join 7K3M-Q9X2-HB4T-D8RW", "not a whole facility code: 7K3M-Q9X2-HB4T-D8RW"},
        BadCase{"join 7K3M-Q9X2-HB4T-D8RW-6PZN-0",
                "not a whole facility code: 7K3M-Q9X2-HB4T-D8RW-6PZN-0"},
        BadCase{"join 7K3M-Q9X2-HB4T-D8RW-6PZ!",
                "not a whole facility code: 7K3M-Q9X2-HB4T-D8RW-6PZ!"},
        BadCase{"port", "port needs a number from 1 to 65535"},
        BadCase{"port 0", "port needs a number from 1 to 65535"},
        BadCase{"port 65536", "port needs a number from 1 to 65535"},
        BadCase{"port -5", "port needs a number from 1 to 65535"},
        BadCase{"port +80", "port needs a number from 1 to 65535"},
        BadCase{"port 80x", "port needs a number from 1 to 65535"},
        BadCase{"port 4747 4", "port needs a number from 1 to 65535"},
        BadCase{"port 99999999999", "port needs a number from 1 to 65535"},
        BadCase{"drill", "drill takes on or off"}, BadCase{"drill yes", "drill takes on or off"},
        BadCase{"drill ON", "drill takes on or off"}, BadCase{"clear", "clear needs an alarm id"},
        BadCase{"mute", "mute needs an alarm id"}, BadCase{"raise now", "raise takes no argument"},
        BadCase{"new-facility 7K3M", "new-facility takes no argument"},
        BadCase{"status all", "status takes no argument"},
        BadCase{"selftest now", "selftest takes no argument"},
        BadCase{"help me", "help takes no argument"},
        BadCase{"quit now", "quit takes no argument"}));

TEST(ConsoleCommandParse, BlankLinesAreNoCommand) {
    for (const char* line : {"", " ", "\t", "\r", "  \t  "})
        EXPECT_FALSE(parseCommand(QString::fromUtf8(line)).has_value()) << '"' << line << '"';
}

TEST(ConsoleCommandParse, EveryWordParsesBackToItsKind) {
    const Kind kinds[] = {Kind::name,    Kind::location, Kind::newFacility, Kind::join,  Kind::port,
                          Kind::targets, Kind::drill,    Kind::raise,       Kind::clear, Kind::mute,
                          Kind::status,  Kind::selftest, Kind::help,        Kind::quit};
    const char* arguments[] = {
        " x", " x", "", " 7K3MQ9X2HB4TD8RW6PZN", " 9", "", " on", "", " x", " x", "", "", "", ""};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const QString line = commandWord(kinds[i]) + QString::fromLatin1(arguments[i]);
        const auto parsed = parseCommand(line);
        ASSERT_TRUE(parsed.has_value()) << line.toStdString();
        const auto* got = std::get_if<ConsoleCommand>(&*parsed);
        ASSERT_NE(got, nullptr) << line.toStdString();
        EXPECT_EQ(got->kind, kinds[i]) << line.toStdString();
    }
}

} // namespace
