/*
 * Checks how the data folder and the silent flag are chosen. windowsDataDir and posixDataDir take
 * their inputs as arguments, so the rules of both platforms can run on one machine.
 * Native::dataDir and silentFlagFromEnvironment read the process environment, which the tests
 * change and then clear.
 */
#include "core/data_dir.h"
#include "core/native.h"
#include "core/silent_flag.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace velmora;

TEST(DataDir, WindowsRules) {
    const QString temp = QStringLiteral("C:\\Users\\ana\\AppData\\Local\\Temp");
    const QString roaming = QStringLiteral("C:\\Users\\ana\\AppData\\Roaming");
    EXPECT_EQ(windowsDataDir(QStringLiteral("D:\\panic"), roaming, temp),
              QStringLiteral("D:\\panic"));
    // `{}` is an unset override, which lets the next choice through; an explicit folder is used as
    // it is, without the Sondrel subfolder.
    EXPECT_EQ(windowsDataDir({}, roaming, temp), roaming + QStringLiteral("\\Sondrel"));
    EXPECT_EQ(windowsDataDir({}, std::nullopt, temp), temp + QStringLiteral("\\Sondrel"));
    // Set but empty still counts as set.
    EXPECT_EQ(windowsDataDir({}, QString(), temp), QStringLiteral("\\Sondrel"));
}

TEST(DataDir, PosixRules) {
    EXPECT_EQ(posixDataDir(QStringLiteral("/srv/panic"), QStringLiteral("/x"),
                           QStringLiteral("/home/ana")),
              QStringLiteral("/srv/panic"));
    EXPECT_EQ(posixDataDir({}, QStringLiteral("/x/data"), QStringLiteral("/home/ana")),
              QStringLiteral("/x/data/Sondrel"));
    EXPECT_EQ(posixDataDir({}, {}, QStringLiteral("/home/ana")),
              QStringLiteral("/home/ana/.local/share/Sondrel"));
}

TEST(DataDir, EmptyPanicDataDirCountsAsUnset) {
    // An empty override falls through to XDG_DATA_HOME here, whereas an empty roaming folder in
    // WindowsRules still counts as set.
    qputenv("PANIC_DATA_DIR", "");
    qputenv("XDG_DATA_HOME", "/tmp/velmora-xdg");
    EXPECT_EQ(Native::dataDir(), QStringLiteral("/tmp/velmora-xdg/Sondrel"));
    qputenv("PANIC_DATA_DIR", "/tmp/velmora-explicit");
    EXPECT_EQ(Native::dataDir(), QStringLiteral("/tmp/velmora-explicit"));
    qunsetenv("PANIC_DATA_DIR");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Native::dataDir(), QDir::homePath() + QStringLiteral("/.local/share/Sondrel"));
}

TEST(SilentFlag, OnlyTheValueOneSilences) {
    struct Case {
        const char* value; // nullptr: unset
        bool silent;
    };
    // The match is exact: neither "01" nor "1 " with its trailing space passes for "1".
    const Case cases[] = {{"1", true},   {nullptr, false}, {"", false},   {"0", false},
                          {"01", false}, {"yes", false},   {"1 ", false}, {"true", false}};
    for (const auto& c : cases) {
        if (c.value)
            qputenv("PANIC_SILENT", c.value);
        else
            qunsetenv("PANIC_SILENT");
        EXPECT_EQ(silentFlagFromEnvironment(), c.silent) << (c.value ? c.value : "(unset)");
    }
    // The environment belongs to the whole process, so a leftover value would reach later tests.
    qunsetenv("PANIC_SILENT");
}
