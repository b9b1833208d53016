/*
 * Checks how a configuration file becomes command-line arguments. Each case writes its text to a
 * temporary file, reads it with argumentsFromConfig and compares whichever side of the returned
 * variant it expects, the argument list or the error text. A separate test covers a path that
 * cannot be read.
 */
#include "relay_config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velmora::test {
namespace {

using relay::argumentsFromConfig;

// The option names the reader accepts; "config" is left out, and the UnknownOption case relies on
// that.
const QStringList kKnown{QStringLiteral("cert"), QStringLiteral("port"), QStringLiteral("db")};

struct ConfigCase {
    // Becomes part of the GoogleTest name, so it has to be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* text;
    QStringList arguments; // when it reads
    const char* error;     // the start of the error text otherwise
};

class RelayConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(RelayConfig, LinesBecomeArgumentsOrOneError) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("relay.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.text);
    // Closed before the read, so that the buffered text has reached the file.
    file.close();

    const auto result = argumentsFromConfig(path, kKnown);
    // A null error marks a case that must read. The std::get in the failure message runs only when
    // the assertion fails, when the variant holds the text.
    if (c.error == nullptr) {
        ASSERT_TRUE(std::holds_alternative<QStringList>(result))
            << std::get<QString>(result).toStdString();
        EXPECT_EQ(std::get<QStringList>(result), c.arguments);
    } else {
        ASSERT_TRUE(std::holds_alternative<QString>(result));
        // Errors begin with the path, which differs on each run, so it is put in front of the
        // expected text here: "<path>:1: expected name = value".
        EXPECT_TRUE(std::get<QString>(result).startsWith(path + QString::fromUtf8(c.error)))
            << std::get<QString>(result).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayConfig,
    ::testing::Values(
        ConfigCase{.name = "OptionsCommentsAndBlankLines",
                   .text = "# the relay\n\ncert = /etc/velmora/relay.crt\n  port=8443  \n",
                   .arguments = {QStringLiteral("--cert"), QStringLiteral("/etc/velmora/relay.crt"),
                                 QStringLiteral("--port"), QStringLiteral("8443")},
                   .error = nullptr},
        ConfigCase{.name = "AValueMayHoldAnEqualsSign",
                   .text = "db = /var/lib/a=b.sqlite\n",
                   .arguments = {QStringLiteral("--db"), QStringLiteral("/var/lib/a=b.sqlite")},
                   .error = nullptr},
        ConfigCase{.name = "Empty", .text = "", .arguments = {}, .error = nullptr},
        ConfigCase{.name = "LineWithoutEquals",
                   .text = "cert\n",
                   .arguments = {},
                   .error = ":1: expected name = value"},
        ConfigCase{.name = "NoName",
                   .text = "# x\n= 5\n",
                   .arguments = {},
                   .error = ":2: expected name = value"},
        ConfigCase{.name = "UnknownOption",
                   .text = "cert = a\nconfig = b\n",
                   .arguments = {},
                   .error = ":2: unknown option config"}),
    [](const auto& info) { return std::string(info.param.name); });

// No line is at fault here, so the message carries the path without a line number.
TEST(RelayConfigFile, AMissingFileIsAnError) {
    const auto result = argumentsFromConfig(QStringLiteral("/nonexistent/relay.conf"), kKnown);
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(std::get<QString>(result),
              QStringLiteral("cannot read the configuration /nonexistent/relay.conf"));
}

} // namespace
} // namespace velmora::test
