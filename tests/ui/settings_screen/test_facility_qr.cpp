#include "security/facility_code.h"

#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace

// The card as drawn on a real X display, read back by a QR decoder as a phone camera would.
TEST(FacilityCardPicture, QrCodeDecodesToTheJoinLink) {
    for (const char* tool : {"xvfb-run", "zbarimg"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing (scripts/deps.sh installs it)";
    QTemporaryDir dir;
    const QString png = dir.filePath(u"facility.png"_s);
    ASSERT_TRUE(
        run(u"xvfb-run"_s, {u"-a"_s, u"-s"_s, u"-screen 0 1280x1024x24 -nolisten tcp"_s, u"env"_s,
                            u"QT_QPA_PLATFORM=xcb"_s, QString::fromUtf8(SCREEN_SHOT_PATH),
                            u"facility"_s, u"en"_s, png}));
    const auto decoded = run(u"zbarimg"_s, {u"-q"_s, u"--raw"_s, png});
    ASSERT_TRUE(decoded);
    const QString expected = velmora::joinLinkOf(*velmora::normalizeFacilityCode(kCodeA));
    EXPECT_EQ(QString::fromUtf8(decoded->trimmed()), expected);
    EXPECT_EQ(expected.size(), 33);
}
