/*
 * Runs the built program as a child process with --help and looks for the commands, reply members,
 * event names and environment variables in its output. Pieces are matched as substrings, so the
 * wording and order of the text may change as long as they remain.
 */
#include <gtest/gtest.h>

#include <QProcess>

// `--help` documents the whole console protocol and needs no display: it runs before any
// application or network exists.
TEST(SondrelHelp, PrintsTheWholeProtocolAndExitsZero) {
    QProcess sondrel;
    auto env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment stays, as the program may need it to start. The platform
    // variable goes too, since a preset value could hide an attempt to open a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    sondrel.setProcessEnvironment(env);
    sondrel.start(QStringLiteral(SONDREL_PATH), {QStringLiteral("--help")});
    // This is also false when the program cannot be started. The test stops then, because the
    // checks below would say nothing.
    ASSERT_TRUE(sondrel.waitForFinished(10000));
    // A crash counts as finished too, and the exit code has a meaning only after a normal exit.
    EXPECT_EQ(sondrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sondrel.exitCode(), 0);
    const QString text = QString::fromUtf8(sondrel.readAllStandardOutput());
    // The event entries are openings without a closing brace, so the members after the name are
    // not tied down here.
    const char* mustAppear[] = {"--headless",
                                "name TEXT",
                                "location TEXT",
                                "new-facility",
                                "join CODE",
                                "port N",
                                "targets A,B",
                                "drill on|off",
                                "raise",
                                "clear ID",
                                "mute ID",
                                "status",
                                "help",
                                "quit",
                                "{\"reply\":\"<command word>\"}",
                                "\"code\"",
                                "\"id\"",
                                "\"deviceId\"",
                                "\"configured\"",
                                "\"peers\"",
                                "\"remotes\"",
                                "\"alarms\"",
                                "\"acks\"",
                                "\"clockWarning\"",
                                "{\"error\":\"<text>\"}",
                                "{\"event\":\"started\"",
                                "{\"event\":\"peer\"",
                                "{\"event\":\"remote\"",
                                "{\"event\":\"alarm\"",
                                "{\"event\":\"ack\"",
                                "{\"event\":\"cleared\"",
                                "{\"event\":\"clockWarning\"",
                                "{\"event\":\"host\"",
                                "PANIC_DATA_DIR",
                                "PANIC_SILENT"};
    for (const char* piece : mustAppear)
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece;
    // Complaints, for instance about a missing display, would show up here.
    EXPECT_TRUE(sondrel.readAllStandardError().isEmpty());
}
