/*
 * Checks where the autostart entry is written, what its Exec line holds, and how it is replaced or
 * removed. Each test points the environment at a temporary folder before it touches the entry, so
 * the user's own configuration stays out of play, and the old values return when the test ends.
 * The entry's path follows from those variables, so they have to be set first.
 */
#include "xdg_autostart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora;

namespace {

// Sets the variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The members are initialised before the body runs, so the old value is read before it is
    // overwritten. Whether the variable existed is kept apart, since an unset one and an empty one
    // both read as empty.
    ScopedEnv(const char* name, const QByteArray& value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as string literals do.
    const char* _name;
    bool _had;
    QByteArray _old;
};

// A file that cannot be opened reads as empty, so a check for expected content then fails.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PathCase {
    const char* name;
    const char* configHome; // relative to the temporary folder; nullptr leaves it unset
    const char* expected;   // relative to the temporary folder
};

class AutostartPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(AutostartPath, FollowsTheBaseDirectoryRules) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The fallback lands below HOME, so that is moved into the temporary folder too.
    ScopedEnv home("HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
    const PathCase& c = GetParam();
    // A null row sets an empty value, a leading slash puts the temporary folder in front, and
    // anything else goes in as it stands: "cfg" stays relative and must be passed over in favour
    // of HOME.
    const QByteArray config = !c.configHome ? QByteArray()
                              : *c.configHome == '/'
                                  ? (dir.path() + QString::fromUtf8(c.configHome)).toUtf8()
                                  : QByteArray(c.configHome);
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    EXPECT_EQ(XdgAutostart::entryPath(), dir.path() + QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, AutostartPath,
                         ::testing::Values(PathCase{"configHome", "/cfg",
                                                    "/cfg/autostart/sondrel.desktop"},
                                           PathCase{"emptyConfigHome", nullptr,
                                                    "/home/.config/autostart/sondrel.desktop"},
                                           PathCase{"relativeConfigHome", "cfg",
                                                    "/home/.config/autostart/sondrel.desktop"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExecCase {
    const char* name;
    const char* executable;
    const char* execLine;
};

class AutostartEntryFile : public ::testing::TestWithParam<ExecCase> {};

TEST_P(AutostartEntryFile, StartsTheQuotedExecutable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().toUtf8());
    XdgAutostart entry(QString::fromUtf8(GetParam().executable));
    EXPECT_FALSE(entry.exists());
    entry.set(true);
    ASSERT_TRUE(entry.exists());
    const QByteArray content = readAll(dir.path() + QStringLiteral("/autostart/sondrel.desktop"));
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n")) << content.constData();
    // The newlines on both sides make this match a whole line.
    EXPECT_TRUE(content.contains("\nType=Application\n")) << content.constData();
    EXPECT_TRUE(content.contains(QByteArray("\nExec=") + GetParam().execLine + '\n'))
        << content.constData();
    entry.set(false);
    EXPECT_FALSE(entry.exists());
    entry.set(false); // nothing to remove is no failure
    EXPECT_FALSE(entry.exists());
}

// One backslash in the path becomes two by quoting and four by the second doubling. A percent sign
// is doubled because a single one starts a field code in an Exec line.
INSTANTIATE_TEST_SUITE_P(
    Table, AutostartEntryFile,
    ::testing::Values(
        ExecCase{"plain", "/usr/bin/sondrel", R"("/usr/bin/sondrel")"},
        ExecCase{"space", "/opt/Velmora Panic/sondrel", R"("/opt/Velmora Panic/sondrel")"},
        ExecCase{"unicode", "/home/zoë/Sirène/sondrel", R"("/home/zoë/Sirène/sondrel")"},
        // Quoting escapes " ` $ \ with a backslash; the value then doubles every backslash.
        ExecCase{"quote", R"(/a"b/sondrel)", R"("/a\\"b/sondrel")"},
        ExecCase{"dollarAndBacktick", "/a$HOME`x`/sondrel", R"("/a\\$HOME\\`x\\`/sondrel")"},
        ExecCase{"backslash", R"(/a\b/sondrel)", R"("/a\\\\b/sondrel")"},
        ExecCase{"percent", "/a%f/sondrel", R"("/a%%f/sondrel")"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XdgAutostart, RewritingKeepsOneEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().toUtf8());
    XdgAutostart(QStringLiteral("/old/sondrel")).set(true);
    XdgAutostart entry(QStringLiteral("/new/sondrel"));
    entry.set(true);
    const QByteArray content = readAll(XdgAutostart::entryPath());
    EXPECT_TRUE(content.contains("Exec=\"/new/sondrel\"\n"));
    EXPECT_FALSE(content.contains("/old/"));
    // Counting the files also catches a leftover from the rewrite, which the content check would
    // not see.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/autostart")).entryList(QDir::Files).size(), 1);
}

TEST(XdgAutostart, WriteThatFailsLeavesNoEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be: nothing can be written below it.
    const QString blocked = dir.path() + QStringLiteral("/blocked");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ScopedEnv xdg("XDG_CONFIG_HOME", blocked.toUtf8());
    XdgAutostart entry(QStringLiteral("/usr/bin/sondrel"));
    // The failure has to pass quietly: the test goes on, and exists then tells that nothing was
    // written.
    entry.set(true);
    EXPECT_FALSE(entry.exists());
    entry.set(false);
    EXPECT_FALSE(entry.exists());
}

} // namespace
