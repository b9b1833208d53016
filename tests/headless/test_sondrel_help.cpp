/*
 * Starts the built sondrel program as a child process and judges it from outside, by exit code,
 * standard output and standard error. One test asks for the help text and looks for each command,
 * field and event name it must mention. The other writes a provisioning file, lets the program
 * check it, and compares what it prints. Both wait for the child to end before reading, so the
 * output is complete.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// `--help` documents the whole console protocol and needs no display: it runs before any
// application or network exists.
TEST(SondrelHelp, PrintsTheWholeProtocolAndExitsZero) {
    QProcess sondrel;
    auto env = QProcessEnvironment::systemEnvironment();
    // Drops the variables that could lead the child to a display, and the platform choice that
    // could hide its need for one. If the help path began to need a display, a run on a desktop
    // would then show it too.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    sondrel.setProcessEnvironment(env);
    sondrel.start(QStringLiteral(SONDREL_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(sondrel.waitForFinished(10000));
    // Checked apart from the exit code, because QProcess gives a meaningful exit code only after a
    // normal exit and not after a crash.
    EXPECT_EQ(sondrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sondrel.exitCode(), 0);
    const QString text = QString::fromUtf8(sondrel.readAllStandardOutput());
    // Each piece is looked for on its own, so order and layout are free, but renaming a command or
    // field in the help text breaks the test.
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
                                "\"health\"",
                                "selftest",
                                "\"selfTest\": {\"at\",\"sound\",\"screen\",\"restored\"}",
                                "{\"event\":\"health\",\"checks\":[{\"id\",\"state\",\"text\"}]}",
                                "port, network,",
                                "soundFile, relay, clock,",
                                "ok, warning, fault",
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
    EXPECT_TRUE(sondrel.readAllStandardError().isEmpty());
}

// `--provision FILE` checks the administrator's file without a display, a network or a data
// folder: what it would apply and 0, or its errors and 2.
TEST(SondrelProvisionCheck, PrintsWhatWouldApplyOrTheErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* json;
        int exitCode;
        const char* out;
        const char* err;
    };
    // The first code has 20 characters and passes; the second lacks the last one, so its 19
    // characters are refused with exit code 2. The first file gives neither revision nor reapply,
    // so its output also fixes what is shown for them by default: 0 and false.
    const Case cases[] = {
        {.json = R"({"code":"7K3MQ9X2HB4TD8RW6PZN","location":"Hall","port":5000})",
         .exitCode = 0,
         .out = "code: a valid facility code\nlocation: Hall\nport: 5000\nrevision: 0\n"
                "reapply: false\n",
         .err = ""},
        {.json = R"({"code":"7K3MQ9X2HB4TD8RW6PZ","port":0})",
         .exitCode = 2,
         .out = "",
         .err = ": \"code\" must be a facility code\n"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("provision.json"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.json);
        // Closing flushes the buffered text to disk; the child started next would otherwise read
        // an empty or partial file.
        out.close();
        QProcess sondrel;
        sondrel.start(QStringLiteral(SONDREL_PATH), {QStringLiteral("--provision"), file});
        ASSERT_TRUE(sondrel.waitForFinished(10000));
        EXPECT_EQ(sondrel.exitCode(), c.exitCode) << c.json;
        EXPECT_EQ(sondrel.readAllStandardOutput().toStdString(), c.out);
        const std::string err = sondrel.readAllStandardError().toStdString();
        // Searched for rather than compared whole: the expected message starts at a colon, which
        // leaves room for a prefix before it.
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        // The error text must not repeat the facility code. The 19 characters searched for are
        // also the start of the 20-character code, so one search covers both rows.
        EXPECT_EQ(err.find("7K3MQ9X2HB4TD8RW6PZ"), std::string::npos) << err;
    }
}
