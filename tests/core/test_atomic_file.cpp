/*
 * Tests on real temporary folders that writeFileAtomically replaces a file through a neighbouring
 * ".tmp" file and that ensurePrivateFolder makes folders only the owner can use; both return
 * nothing on success and an error text on failure.
 */
#include "core/atomic_file.h"
#include "file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace velmora;

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    EXPECT_FALSE(writeFileAtomically(path, "first").has_value());
    EXPECT_FALSE(writeFileAtomically(path, "second").has_value());
    EXPECT_EQ(readFileBytes(path), QByteArray("second"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
    // 0x0077 masks Qt's group and other permission bits, so the owner alone may have access.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST(AtomicFile, FailureIsReportedAndTheOldFileStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    ASSERT_FALSE(writeFileAtomically(path, "kept").has_value());
    // A folder in the way of the temporary name makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("f.tmp")));
    const auto failure = writeFileAtomically(path, "lost");
    ASSERT_TRUE(failure.has_value());
    // The message must name the temporary path, which is what could not be written.
    EXPECT_TRUE(failure->contains(QStringLiteral("f.tmp")));
    EXPECT_EQ(readFileBytes(path), QByteArray("kept"));
}

TEST(AtomicFile, PrivateFolderIsCreatedWithParents) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/Sondrel"));
    EXPECT_FALSE(ensurePrivateFolder(path).has_value());
    QFileInfo info(path);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_FALSE(ensurePrivateFolder(path).has_value()); // already there

    // A plain file cannot hold a subfolder, so creating one beneath it must report a failure,
    // unlike the repeated call above.
    const QString blocked = dir.filePath(QStringLiteral("file"));
    ASSERT_FALSE(writeFileAtomically(blocked, "x").has_value());
    EXPECT_TRUE(ensurePrivateFolder(blocked + QStringLiteral("/sub")).has_value());
}
