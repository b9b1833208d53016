/*
 * Starts the real relay program under a lowered open-file limit, waits until it reports that it is
 * listening, and reads from /proc which limits it then runs with.
 */
#include "test_tls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {
namespace {

// "Max open files  <soft>  <hard>  files" of a running process.
QList<QByteArray> openFileLimitsOf(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const auto& line : limits.readAll().split('\n')) {
        // "Max open files" is 14 characters long. What follows, with its runs of spaces collapsed,
        // splits into soft limit, hard limit and unit, such as 256, 4096 and files; an unreadable
        // file gives an empty list.
        if (line.startsWith("Max open files"))
            return line.mid(14).simplified().split(' ');
    }
    return {};
}

TEST(RelayProgram, RaisesItsOpenFileLimitToTheHardOne) {
    QTemporaryDir dir;
    const auto tls = makeTestTls(dir.path());
    QFile cert(dir.filePath(QStringLiteral("chain.pem"))),
        key(dir.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(cert.open(QIODevice::WriteOnly) && key.open(QIODevice::WriteOnly));
    cert.write(tls.leaf.toPem() + tls.ca.toPem());
    key.write(tls.leafKey.toPem());
    cert.close();
    key.close();

    QProcess relay;
    // prlimit sets soft 256 and hard 4096 and then executes the relay in its own place, so
    // processId() below is the relay's. Port 0 lets the system choose a free one.
    relay.start(QStringLiteral("prlimit"),
                {QStringLiteral("--nofile=256:4096"), QStringLiteral(RELAY_PATH),
                 QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
                 cert.fileName(), QStringLiteral("--key"), key.fileName(), QStringLiteral("--db"),
                 dir.filePath(QStringLiteral("relay.sqlite")), QStringLiteral("--key-file"),
                 dir.filePath(QStringLiteral("store.key"))});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Output can arrive in pieces that split the phrase, so it is gathered before it is
            // searched.
            said += relay.readAllStandardError();
            return said.contains("listening on");
        },
        10000))
        << said.toStdString();
    // Read before the kill, since the limits are only there to read while the process runs.
    const auto limits = openFileLimitsOf(relay.processId());
    relay.kill();
    relay.waitForFinished();
    ASSERT_GE(limits.size(), 2);
    EXPECT_EQ(limits[0], "4096");
    EXPECT_EQ(limits[1], "4096");
}

} // namespace
} // namespace velmora::test
