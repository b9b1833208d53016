/*
 * Drives the update dialog in a real window and checks what it shows and does, from the published
 * offer to the restart or the failure. Tests build an UpdateScene, publish an offer, open the
 * dialog and press its buttons by object name, then read the phase, the body text and the visible
 * buttons. Failures are arranged through the scene's site, folders and flags, either before Update
 * is pressed or in the pause before the installation. Two helpers catch what leaves the dialog:
 * log lines and URLs meant for the desktop. Progress is awaited with a deadline, because downloads
 * and timers advance only while the event loop runs.
 */
#include "update_scene.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

using Phase = UpdateDialogState::Phase;

// Collects the "[UPDATE]" lines of the log while it lives.
class UpdateLog {
public:
    UpdateLog() {
        // The list outlives each UpdateLog, so it is emptied here; otherwise the second case of a
        // loop would also count the line of the first.
        lines().clear();
        _previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                // Other messages are dropped, not passed on to the previous handler, so they do
                // not appear in the output while an UpdateLog lives.
                if (message.startsWith(QLatin1String("[UPDATE]")))
                    lines().append(message);
            });
    }
    ~UpdateLog() { qInstallMessageHandler(_previous); }
    // Qt takes a plain function as message handler, so the lambda above cannot capture this object
    // and has to reach the list through a static function.
    static QStringList& lines() {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler _previous = nullptr;
};

// Takes the URLs the desktop would open, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the name "take" through the meta-object, so that method must stay a
    // slot taking one QUrl. Only https is diverted; a URL of another scheme would still go to the
    // desktop.
    UrlCatcher() { QDesktopServices::setUrlHandler(u"https"_s, this, "take"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(u"https"_s); }
    QList<QUrl> urls;
public Q_SLOTS:
    void take(const QUrl& url) { urls.append(url); }
};

// Names come back in the fixed order of the list below, whatever their place on screen, so
// expected lists must keep the order Later, OpenPage, Now.
QStringList shownButtons(UpdateScene& scene) {
    QStringList shown;
    for (const QString& name : {u"updateLater"_s, u"updateOpenPage"_s, u"updateNow"_s})
        if (scene.shown(name))
            shown << name;
    return shown;
}

} // namespace

TEST(UpdateDialog, SizesInWholeMegabytesHalvesUp) {
    struct Case {
        std::int64_t bytes;
        int mb;
    };
    // The unit is 1048576 bytes, so 524287 is one byte short of a half and gives 0, while 524288
    // gives 1. 2621440 is exactly 2.5 and must give 3, which tells halves up from rounding to the
    // even number, where it would be 2.
    for (const Case& c : {Case{0, 0}, Case{524287, 0}, Case{524288, 1}, Case{1048575, 1},
                          Case{1572863, 1}, Case{1572864, 2}, Case{2621440, 3}, Case{52428800, 50}})
        EXPECT_EQ(updateMegabytes(c.bytes), c.mb) << c.bytes;
}

TEST(UpdateDialog, TheChipShowsOnceAnOfferIsPublished) {
    UpdateScene scene;
    ASSERT_TRUE(scene.ok);
    EXPECT_FALSE(scene.shown(u"updateChip"_s));
    ASSERT_TRUE(scene.offer());
    EXPECT_TRUE(scene.shown(u"updateChip"_s));
    // A visible item can still have no width, so being shown is not enough to prove that the chip
    // can be seen.
    EXPECT_EQ(scene.find(u"updateChip"_s)->property("width").toReal() > 0, true);
}

TEST(UpdateDialog, AnOfferThatCanBeInstalledHere) {
    for (const bool spanish : {false, true}) {
        UpdateScene scene(spanish ? u"es"_s : u"en"_s);
        ASSERT_TRUE(scene.ok);
        // 1572864 bytes are exactly 1.5 MB, so the body text below must say 2.
        ASSERT_TRUE(scene.offer(1572864));
        ASSERT_TRUE(scene.openDialog());
        const Strings strings(spanish);
        EXPECT_EQ(scene.dialog()->property("title").toString(),
                  spanish ? u"Actualización disponible"_s : u"Update available"_s);
        EXPECT_EQ(scene.text(u"updateBody"_s), strings.updateBody(u"1.3.0"_s, 2));
        EXPECT_TRUE(scene.shown(u"updateChecked"_s));
        EXPECT_FALSE(scene.shown(u"updateProgress"_s));
        EXPECT_EQ(shownButtons(scene), (QStringList{u"updateLater"_s, u"updateNow"_s}));

        // Tapping outside leaves it open; Later closes it.
        QTest::mouseClick(&scene.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 495));
        // Gives a close that was wrongly set off by the click time to happen before the dialog is
        // checked.
        QTest::qWait(100);
        EXPECT_TRUE(scene.dialogOpen());
        EXPECT_TRUE(scene.later());
    }
}

TEST(UpdateDialog, AFolderThatCannotBeWrittenOffersTheWebsiteOnly) {
    UpdateScene scene;
    ASSERT_TRUE(scene.ok);
    ASSERT_TRUE(scene.offer());
    ASSERT_TRUE(QDir(scene.f.appDir).removeRecursively()); // nowhere to write the program
    ASSERT_TRUE(scene.openDialog());
    EXPECT_EQ(scene.text(u"updateBody"_s), Strings().updateNotHere());
    EXPECT_FALSE(scene.shown(u"updateChecked"_s));
    EXPECT_EQ(shownButtons(scene), (QStringList{u"updateLater"_s, u"updateOpenPage"_s}));

    // Has to exist before the click, or the page would open in a browser.
    UrlCatcher catcher;
    ASSERT_TRUE(scene.click(u"updateOpenPage"_s));
    EXPECT_EQ(catcher.urls, QList<QUrl>{updatePageUrl()});
    EXPECT_TRUE(updatePageUrl().toString().endsWith(u'/'));
    EXPECT_TRUE(scene.dialogOpen());
}

TEST(UpdateDialog, UpdateDownloadsInstallsAndRestarts) {
    UpdateScene scene;
    ASSERT_TRUE(scene.ok);
    ASSERT_TRUE(scene.offer());
    ASSERT_TRUE(scene.openDialog());
    UpdateDialogState* state = scene.state();
    ASSERT_NE(state, nullptr);

    // Every redraw while downloading shows a new whole percent.
    QList<int> drawn;
    // Starts with the current phase, so last() is valid at the first signal and the offer is part
    // of the sequence compared at the end.
    QList<Phase> phases{state->phase()};
    // A signal that brings a new phase is recorded as a phase only; one that arrives within
    // Downloading counts as a redraw of the percentage.
    QObject::connect(state, &UpdateDialogState::changed, [&] {
        if (state->phase() != phases.last())
            phases << state->phase();
        else if (state->phase() == Phase::Downloading)
            drawn << state->percent();
    });
    ASSERT_TRUE(scene.click(u"updateNow"_s));
    EXPECT_EQ(state->phase(), Phase::Downloading);
    EXPECT_TRUE(scene.shown(u"updateProgress"_s));
    // A download may take minutes: Later is there, so the window behind stays usable.
    EXPECT_EQ(shownButtons(scene), QStringList{u"updateLater"_s});

    ASSERT_TRUE(QTest::qWaitFor([&] { return state->phase() == Phase::Installing; }, 10000));
    EXPECT_EQ(scene.text(u"updateBody"_s), Strings().updateInstalling());
    EXPECT_EQ(shownButtons(scene), QStringList());
    QTest::qWait(700); // still within the 900 ms pause
    EXPECT_EQ(scene.f.quits, 0);
    // The quit request comes first and the restart marker may follow later, so each has its own
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.f.quits == 1; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(scene.restarted); }, 5000));

    EXPECT_EQ(phases, (QList<Phase>{Phase::Offer, Phase::Downloading, Phase::Installing}));
    // Without a single redraw the loop below would pass without checking anything.
    ASSERT_FALSE(drawn.isEmpty());
    for (qsizetype i = 1; i < drawn.size(); ++i)
        EXPECT_GT(drawn[i], drawn[i - 1]);
}

TEST(UpdateDialog, FailuresShowTheFailedTextAndTheWebsite) {
    struct Case {
        const char* what;
        std::function<void(UpdateScene&)> spoil;
    };
    const Case cases[] = {
        {"archive missing",
         [](UpdateScene& s) {
             s.f.site.put(u"/download/sondrel-1.3.0.zip"_s, {404, "gone"});
         }},
        {"archive changed",
         [](UpdateScene& s) {
             QByteArray other = s.zip;
             // Flips one bit in the middle and keeps the length, so the size cannot give the
             // change away; only a check of the content can.
             other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 1);
             s.f.site.put(u"/download/sondrel-1.3.0.zip"_s, {200, other});
         }},
        {"transfer stalls",
         [](UpdateScene& s) {
             // Sends 1000 bytes but announces the full size, so the transfer stays unfinished
             // until the download gives up, which must happen within the 10 s wait below.
             s.f.site.put(u"/download/sondrel-1.3.0.zip"_s, {200, s.zip.left(1000), s.zip.size()});
         }},
    };
    for (const Case& c : cases) {
        UpdateScene scene;
        ASSERT_TRUE(scene.ok);
        ASSERT_TRUE(scene.offer());
        // Stands in the program folder beforehand, to prove that a failed update leaves the
        // installed file as it was.
        QFile program(QDir(scene.f.appDir).filePath(u"sondrel"_s));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("the installed program");
        program.close();
        // Spoiled only after the offer is out, so the offer itself succeeds and the failure falls
        // in the download.
        c.spoil(scene);
        ASSERT_TRUE(scene.openDialog()) << c.what;
        UpdateLog log;
        ASSERT_TRUE(scene.click(u"updateNow"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return scene.state()->phase() == Phase::Failed; }, 10000))
            << c.what;
        EXPECT_EQ(scene.text(u"updateBody"_s), Strings().updateFailed()) << c.what;
        EXPECT_EQ(shownButtons(scene), (QStringList{u"updateLater"_s, u"updateOpenPage"_s}))
            << c.what;
        ASSERT_EQ(log.lines().size(), 1) << c.what;
        EXPECT_TRUE(log.lines()[0].startsWith(u"[UPDATE] failed: "_s)) << c.what;
        EXPECT_EQ(scene.f.quits, 0) << c.what;
        ASSERT_TRUE(program.open(QIODevice::ReadOnly));
        EXPECT_EQ(program.readAll(), QByteArray("the installed program")) << c.what;
        program.close();

        // No retry here: a new dialog from the chip starts again at the offer. A failure can
        // come within a double-click's time of the click on Update, whose second half a press
        // of Later would then be.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        ASSERT_TRUE(scene.later()) << c.what;
        ASSERT_TRUE(scene.openDialog());
        EXPECT_EQ(scene.state()->phase(), Phase::Offer) << c.what;
    }
}

// An installation step that fails after the download ends in the failed phase too, with its
// reason and the buttons that close the dialog, so the window behind it is usable again.
TEST(UpdateDialog, AnInstallStepThatFailsShowsWhyAndCanBeClosed) {
    struct Case {
        const char* what;
        // Before Update is pressed.
        std::function<void(UpdateScene&)> before;
        // During the pause between the download and the installation.
        std::function<void(UpdateScene&)> during;
        // Only the start of the reason, since some reasons go on with details after the colon.
        QString reason;
    };
    // An empty std::function would throw when called, so cases with no step get one that does
    // nothing.
    const auto nothing = [](UpdateScene&) {};
    const Case cases[] = {
        {"a folder stands where the script goes",
         [](UpdateScene& s) {
             // A fatal assertion in these lambdas leaves only the lambda; the test then goes on
             // and fails at a later check.
             ASSERT_TRUE(QDir().mkpath(QDir(s.f.dataDir).filePath(u"update/apply_update.sh"_s)));
         },
         nothing, u"the installer script cannot be written: "_s},
        {"the script cannot be started", [](UpdateScene& s) { s.f.scriptStarts = false; }, nothing,
         u"the installer script could not be started"_s},
        {"the download is deleted meanwhile", nothing,
         [](UpdateScene& s) {
             ASSERT_TRUE(QDir(QDir(s.f.dataDir).filePath(u"update/staged"_s)).removeRecursively());
         },
         u"the downloaded program is gone: "_s},
        {"a file takes the update folder's place meanwhile", nothing,
         [](UpdateScene& s) {
             const QString folder = QDir(s.f.dataDir).filePath(u"update"_s);
             // The folder has to go first, because a file cannot be created under the name of an
             // existing folder. The empty file stays after blocker closes and keeps the folder
             // from being made again.
             ASSERT_TRUE(QDir(folder).removeRecursively());
             QFile blocker(folder);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         u"the update folder cannot be made: "_s},
    };
    for (const Case& c : cases) {
        UpdateScene scene;
        ASSERT_TRUE(scene.ok);
        ASSERT_TRUE(scene.offer());
        c.before(scene);
        ASSERT_TRUE(scene.openDialog()) << c.what;
        UpdateLog log;
        ASSERT_TRUE(scene.click(u"updateNow"_s));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return scene.state()->phase() == Phase::Installing; }, 10000))
            << c.what;
        // Must finish within the pause that starts with Installing, before the installation looks
        // at the files.
        c.during(scene);
        ASSERT_TRUE(QTest::qWaitFor([&] { return scene.state()->phase() == Phase::Failed; }, 3000))
            << c.what;
        EXPECT_EQ(scene.text(u"updateBody"_s), Strings().updateFailed()) << c.what;
        EXPECT_TRUE(scene.shown(u"updateReason"_s)) << c.what;
        EXPECT_TRUE(scene.text(u"updateReason"_s).startsWith(c.reason))
            << c.what << ": " << scene.text(u"updateReason"_s).toStdString();
        ASSERT_EQ(log.lines().size(), 1) << c.what;
        // The log and the dialog must give the same reason, in full.
        EXPECT_EQ(log.lines()[0], u"[UPDATE] failed: "_s + scene.state()->reason()) << c.what;
        EXPECT_EQ(scene.f.quits, 0) << c.what;
        EXPECT_EQ(shownButtons(scene), (QStringList{u"updateLater"_s, u"updateOpenPage"_s}))
            << c.what;
        EXPECT_TRUE(scene.later()) << c.what;
        EXPECT_FALSE(QFile::exists(scene.restarted)) << c.what;
    }
}

TEST(UpdateDialog, ADialogClosedDuringTheDownloadInstallsNothing) {
    UpdateScene scene;
    ASSERT_TRUE(scene.ok);
    ASSERT_TRUE(scene.offer());
    ASSERT_TRUE(scene.openDialog());
    ASSERT_TRUE(scene.click(u"updateNow"_s));
    ASSERT_EQ(scene.state()->phase(), Phase::Downloading);
    ASSERT_TRUE(scene.later());
    const QString unpacked = QDir(scene.f.dataDir).filePath(u"update/staged/sondrel-1.3.0"_s);
    // Closing the dialog does not stop the download. Waiting for the unpacked folder shows that it
    // ran to its end, so the missing restart is not just a matter of an unfinished transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(unpacked); }, 10000));
    // Longer than the 900 ms pause before an installation, so one that had been started would show
    // by now.
    QTest::qWait(1500);
    EXPECT_EQ(scene.f.quits, 0);
    EXPECT_FALSE(QFile::exists(scene.restarted));
}

TEST(UpdateDialog, ANewerOfferDoesNotChangeAnOpenDialog) {
    UpdateScene scene;
    ASSERT_TRUE(scene.ok);
    ASSERT_TRUE(scene.offer(1048575));
    ASSERT_TRUE(scene.openDialog());
    ASSERT_TRUE(scene.offer(52428800, 202701030000));
    // Confirms that the new offer has replaced the old one; otherwise an unchanged text would
    // prove nothing. The old size rounds to 1 MB and the new one to 50, so a dialog that followed
    // the offer would differ.
    ASSERT_EQ(scene.f.update->offer()->zipSize, 52428800);
    EXPECT_EQ(scene.text(u"updateBody"_s), Strings().updateBody(u"1.3.0"_s, 1));
}

#include "test_update_dialog.moc"
