/*
 * Checks how sound files get written and how previews and alarms turn into calls on the native
 * host. Tests build a SoundLibrary over a temporary folder and hand it to a SoundPreview or a
 * NativeAlarmOutput, then compare the files on disk and the calls the scripted host recorded.
 * Timers run by hand through ManualClock, and HeldPool blocks the global thread pool where a write
 * must still be pending. Calls made without a task to wait for are given ScriptedHost::settle()
 * before the record is read.
 */
#include "native_alarm_output.h"
#include "settings/settings.h"
#include "sounds/alarm_sound.h"
#include "sounds/sound_library.h"
#include "sounds/sound_preview.h"

#include "file_bytes.h"
#include "run_task.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Timers that fire only when the test says so.
class ManualClock : public TimerClock {
public:
    // Shared by the clock's list and the handle given to the caller, so fire() can still see the
    // cancelled flag after the handle is gone.
    struct Entry {
        std::chrono::microseconds delay;
        std::function<void()> action;
        bool cancelled = false;
    };
    class Pending : public PendingTimer {
    public:
        explicit Pending(std::shared_ptr<Entry> e) : _entry(std::move(e)) {}
        // Dropping the handle counts as cancelling, so an owner that is destroyed or replaces its
        // timer is not called back later.
        ~Pending() override { cancel(); }
        void cancel() override { _entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> _entry;
    };

    // Nothing is scheduled: the delay is only recorded for the test to read, and the action waits
    // for fire(). Entries are appended, so an index is the order in which the timers were
    // requested.
    std::unique_ptr<PendingTimer> after(std::chrono::microseconds delay,
                                        std::function<void()> action) override {
        entries.push_back(std::make_shared<Entry>(Entry{delay, std::move(action)}));
        return std::make_unique<Pending>(entries.back());
    }
    // An index that was never requested throws through at(). Firing a cancelled entry does
    // nothing, which lets tests fire an old timer to prove that it was cancelled.
    void fire(std::size_t i) {
        if (!entries.at(i)->cancelled)
            entries.at(i)->action();
    }

    // Cancelled entries stay in the list, so the indices of later timers do not shift.
    std::vector<std::shared_ptr<Entry>> entries;
};

class OutputTest : public ::testing::Test {
protected:
    // Spells out the expected file name instead of asking the library for it, so a changed name
    // pattern fails here. "triple" gives sound_v2_triple.wav.
    QString soundPath(const char* id) const {
        return QDir(dir.path()).filePath(QStringLiteral("sound_v2_%1.wav").arg(QLatin1String(id)));
    }
    // Loads from the same temporary folder the sounds go to, then applies the change. An empty
    // result from update() means success. A second call in one test starts from what the first one
    // left in that folder.
    std::unique_ptr<Settings> settings(SettingsChange change = {}) {
        auto s = runTask(Settings::load(dir.path(), QStringLiteral("en_US")));
        EXPECT_FALSE(runTask(s->update(change)).has_value());
        return s;
    }
    // A missing key gives a default EncodableValue, so the comparison in the test fails instead of
    // a null pointer being followed.
    static EncodableValue arg(const MethodCall& c, const char* key) {
        const auto* v = c.arguments.find(key);
        return v ? *v : EncodableValue();
    }

    // Locals of a test body are destroyed before these members, so a library or preview built
    // there does not outlive the folder, host and clock it works with.
    QTemporaryDir dir;
    ScriptedHost host;
    ManualClock clock;
};

// Only the texts and the drill flag vary. The location ends up in the title sent to the host and
// the name in the body.
ActiveAlarm alarmFrom(const char* name, const char* location, bool drill) {
    ActiveAlarm a;
    a.id = QStringLiteral("0011223344556677-1765000000000");
    a.originId = QStringLiteral("0011223344556677");
    a.originName = QString::fromUtf8(name);
    a.originLocation = QString::fromUtf8(location);
    a.drill = drill;
    return a;
}

} // namespace

TEST_F(OutputTest, EnsureWritesEachFileOnceAndRemembersIt) {
    SoundLibrary library(dir.path());
    const SoundFile first = runTask(library.ensure(QStringLiteral("triple")));
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.path, soundPath("triple"));
    // 33075 samples of two bytes plus the 44-byte header: 66150 + 44 = 66194.
    EXPECT_EQ(QFileInfo(first.path).size(), 66194);
    // No file with the temporary suffix may be left beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(first.path + QStringLiteral(".tmp")));

    // Remembered: the disk is not looked at again, even when the file went away.
    QFile::remove(first.path);
    EXPECT_EQ(runTask(library.ensure(QStringLiteral("triple"))).path, first.path);
    EXPECT_FALSE(QFileInfo::exists(first.path));
}

// What the self-check compares a file with: its size read off the score, and a forgotten sound
// written again.
TEST_F(OutputTest, ExpectedSizesMatchTheFilesAndAForgottenFileIsWrittenAgain) {
    SoundLibrary library(dir.path());
    for (const char* id : {"triple", "yelp", "marimba"}) {
        const SoundFile file = runTask(library.ensure(QString::fromLatin1(id)));
        ASSERT_TRUE(file.ok()) << id;
        // pathOf() must name the same file that ensure() has just handed out.
        EXPECT_EQ(library.pathOf(QString::fromLatin1(id)), file.path) << id;
        EXPECT_EQ(QFileInfo(file.path).size(), SoundLibrary::expectedBytes(QString::fromLatin1(id)))
            << id;
    }
    const QString triple = soundPath("triple");
    QFile::remove(triple);
    // Without this call ensure() would return the remembered path, and the file removed above
    // would stay missing.
    library.forget(QStringLiteral("triple"));
    EXPECT_EQ(runTask(library.ensure(QStringLiteral("triple"))).path, triple);
    EXPECT_EQ(QFileInfo(triple).size(), 66194);
}

// An unknown id and a null one are both resolved to the default before a file name is chosen. The
// listing at the end proves it: one file, and none named after foghorn.
TEST_F(OutputTest, UnknownIdsGiveTheTripleFile) {
    SoundLibrary library(dir.path());
    for (const QString& id : {QStringLiteral("foghorn"), QString()}) {
        const SoundFile f = runTask(library.ensure(id));
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f.path, soundPath("triple"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("sound_v2_triple.wav")});
}

// ensure() takes a file that is already there as it stands and does not look at its contents. The
// seven bytes written here come back untouched, although a real sound is far larger.
TEST_F(OutputTest, ExistingFileIsHandedOverUnchanged) {
    writeFileBytes(soundPath("hilo"), "damaged");
    SoundLibrary library(dir.path());
    const SoundFile f = runTask(library.ensure(QStringLiteral("hilo")));
    EXPECT_TRUE(f.ok());
    EXPECT_EQ(f.path, soundPath("hilo"));
    EXPECT_EQ(readFileBytes(f.path), QByteArray("damaged"));
}

// The parent of the requested folder is a regular file, so the folder cannot be created whatever
// rights the test runs with. The error has to name the file that could not be written.
TEST_F(OutputTest, UnwritableFolderFailsWithAMessage) {
    writeFileBytes(dir.filePath(QStringLiteral("blocker")), "x");
    SoundLibrary library(dir.filePath(QStringLiteral("blocker/Sondrel")));
    const SoundFile f = runTask(library.ensure(QStringLiteral("beeps")));
    EXPECT_FALSE(f.ok());
    EXPECT_TRUE(f.path.isEmpty());
    EXPECT_TRUE(f.error.contains(QStringLiteral("sound_v2_beeps.wav")));
}

// Gives the pool a single thread and keeps it busy until released.
class HeldPool {
public:
    // The old limit is saved before it is lowered to one. The single thread is then taken by a job
    // that waits on the semaphore, so work queued on the global pool afterwards stays queued until
    // release().
    HeldPool() : _threads(QThreadPool::globalInstance()->maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // The timeout only keeps a broken library from hanging the run.
        QThreadPool::globalInstance()->start([this] { _release.tryAcquire(1, 60'000); });
    }
    // The order matters. Without the release, waitForDone() would sit out the 60-second timeout.
    // The waiting job uses the semaphore in this object, so it must have ended before the members
    // go. Writes still queued behind it finish here too, before the fixture removes its folder.
    ~HeldPool() {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(_threads);
    }
    // Tests call this and the destructor calls it again; the exchange lets only the first call add
    // a permit.
    void release() {
        if (!_released.exchange(true))
            _release.release();
    }

private:
    const int _threads;
    QSemaphore _release;
    std::atomic<bool> _released = false;
};

TEST_F(OutputTest, TheEventLoopRunsWhileASoundIsRendered) {
    HeldPool pool; // the render cannot finish before the timer below has fired
    SoundLibrary library(dir.path());
    auto ensure = library.ensure(QStringLiteral("hilo"));
    bool fired = false;
    // Starts as true so that a timer that did not run fails the check instead of passing it by
    // default.
    bool writtenBeforeTheTimer = true;
    // Only this timer frees the pool. If ensure() blocked the event loop, the timer could not fire
    // while the write waited, and the write would go ahead only after the timeout.
    QTimer::singleShot(0, [&] {
        fired = true;
        writtenBeforeTheTimer = QFileInfo::exists(soundPath("hilo"));
        pool.release();
    });
    const SoundFile f = runTask(std::move(ensure));
    EXPECT_TRUE(fired);
    EXPECT_FALSE(writtenBeforeTheTimer);
    ASSERT_TRUE(f.ok()) << f.error.toStdString();
    EXPECT_EQ(readFileBytes(f.path), soundById(QStringLiteral("hilo")).wav());
}

// The unknown id resolves to triple, so all three requests want the same file while the first
// write is still queued. Each gets the same path, and the bytes on disk are one complete sound.
TEST_F(OutputTest, OverlappingEnsuresShareOneWrite) {
    HeldPool pool; // all three are waiting before anything is written
    SoundLibrary library(dir.path());
    auto first = library.ensure(QStringLiteral("triple"));
    auto unknown = library.ensure(QStringLiteral("foghorn"));
    auto again = library.ensure(QStringLiteral("triple"));
    pool.release();
    // Pointers, because each task is moved into runTask() and a braced list of the tasks
    // themselves would have to copy them.
    for (auto* task : {&first, &unknown, &again}) {
        const SoundFile f = runTask(std::move(*task));
        ASSERT_TRUE(f.ok()) << f.error.toStdString();
        EXPECT_EQ(f.path, soundPath("triple"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("sound_v2_triple.wav")});
    EXPECT_EQ(readFileBytes(soundPath("triple")), soundById(QStringLiteral("triple")).wav());
}

// The pool is declared first and therefore destroyed last, so its destructor waits for the write
// after every other local has gone.
TEST_F(OutputTest, ClosingDuringAFileWriteEndsEveryWaiterWithoutTouchingIt) {
    HeldPool pool; // the write finishes only after everything is gone
    auto s = settings();
    auto library = std::make_unique<SoundLibrary>(dir.path());
    auto output = std::make_unique<NativeAlarmOutput>(*s, *library, false);
    auto preview = std::make_unique<SoundPreview>(*library, clock);
    auto ensure = library->ensure(QStringLiteral("hilo"));
    auto start = output->start(alarmFrom("Ana", "Hall", false));
    auto play = preview->play(QStringLiteral("hilo"), 0.5);
    // The preview and the output were built on a reference to the library, so they go first and
    // the library last. Each still has an unfinished task at this point.
    preview.reset();
    output.reset();
    library.reset();
    pool.release();

    // The waiters must end rather than hang: ensure() with a failed result, the alarm start
    // without a value, and the preview with an error. None of them may reach the host.
    EXPECT_FALSE(runTask(std::move(ensure)).ok());
    runTask(std::move(start));
    EXPECT_TRUE(runTask(std::move(play)).has_value());
    ScriptedHost::settle();
    EXPECT_TRUE(host.methods().empty());
}

// Both overlapping requests report the same error. Unlike a finished file, a failure is not
// remembered, so the next request tries the disk again and succeeds once the folder can be used.
TEST_F(OutputTest, AFailedWriteIsTriedAgainNextTime) {
    writeFileBytes(dir.filePath(QStringLiteral("Sondrel")), "x"); // a file where the folder goes
    SoundLibrary library(dir.filePath(QStringLiteral("Sondrel")));
    auto one = library.ensure(QStringLiteral("beeps"));
    auto two = library.ensure(QStringLiteral("beeps"));
    const SoundFile a = runTask(std::move(one));
    const SoundFile b = runTask(std::move(two));
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(b.error, a.error);

    // The file has the name the folder needs, so it must be removed before mkdir can succeed.
    QFile::remove(dir.filePath(QStringLiteral("Sondrel")));
    QDir(dir.path()).mkdir(QStringLiteral("Sondrel"));
    const SoundFile retry = runTask(library.ensure(QStringLiteral("beeps")));
    ASSERT_TRUE(retry.ok()) << retry.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(retry.path));
}

// The preview time is the sound's length with a floor of 3 s. At 22050 samples per second, triple
// lasts 1.5 s and beeps 1.1 s, so both are raised to 3 s. Wail is exactly 3 s, and hilo keeps its
// 79380 / 22050 = 3.6 s.
TEST_F(OutputTest, PreviewLastsTheSoundButAtLeastThreeSeconds) {
    struct Case {
        const char* id;
        std::chrono::microseconds lasts;
    };
    const Case cases[] = {{"triple", 3s}, {"hilo", 3600ms}, {"wail", 3s}, {"beeps", 3s}};
    SoundLibrary library(dir.path());
    SoundPreview preview(library, clock);
    QSignalSpy spy(&preview, &SoundPreview::playingChanged);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Host, clock and spy are shared by all cases. Clearing them makes index 0 and the counts
        // below refer to this case alone.
        host.calls.clear();
        clock.entries.clear();
        spy.clear();
        EXPECT_FALSE(runTask(preview.play(QString::fromLatin1(c.id), 0.45)).has_value());
        EXPECT_EQ(preview.playingId(), QString::fromLatin1(c.id));
        EXPECT_EQ(spy.count(), 1);
        ASSERT_EQ(host.methods(), std::vector<std::string>{"previewStart"});
        const auto& start = host.calls[0];
        EXPECT_EQ(arg(start, "soundPath"), EncodableValue(soundPath(c.id).toStdString()));
        EXPECT_EQ(arg(start, "volume"), EncodableValue(0.45));

        ASSERT_EQ(clock.entries.size(), 1u);
        EXPECT_EQ(clock.entries[0]->delay, c.lasts);
        // Running out does the same as a stop: the playing state empties, the signal is emitted a
        // second time and the host is told to stop.
        clock.fire(0);
        EXPECT_FALSE(preview.playing().has_value());
        EXPECT_EQ(spy.count(), 2);
        ScriptedHost::settle();
        EXPECT_EQ(host.methods(), (std::vector<std::string>{"previewStart", "previewStop"}));
    }
}

TEST_F(OutputTest, ANewPreviewReplacesTheRunningOne) {
    SoundLibrary library(dir.path());
    SoundPreview preview(library, clock);
    QSignalSpy spy(&preview, &SoundPreview::playingChanged);
    runTask(preview.play(QStringLiteral("triple"), 0.6));
    // The same sound at another volume is sent to the host again, but the signal stays quiet
    // because the playing id has not changed.
    runTask(preview.play(QStringLiteral("triple"), 0.8));
    EXPECT_EQ(spy.count(), 1); // still the same sound
    runTask(preview.play(QStringLiteral("hilo"), 0.8));
    EXPECT_EQ(preview.playingId(), QStringLiteral("hilo"));
    EXPECT_EQ(spy.count(), 2);

    clock.fire(0); // the first timer was cancelled by the second play
    clock.fire(1);
    EXPECT_EQ(preview.playingId(), QStringLiteral("hilo"));
    clock.fire(2);
    EXPECT_FALSE(preview.playing().has_value());
    ScriptedHost::settle();
    // A replacement sends no stop of its own: three starts in a row, and one stop when the last
    // timer runs out.
    EXPECT_EQ(host.methods(), (std::vector<std::string>{"previewStart", "previewStart",
                                                        "previewStart", "previewStop"}));
}

// With nothing playing, stop() sends nothing. That covers a stop before the first play as well as
// the second of two stops in a row.
TEST_F(OutputTest, StopTellsTheHostOnlyWhenSomethingPlays) {
    SoundLibrary library(dir.path());
    SoundPreview preview(library, clock);
    preview.stop();
    ScriptedHost::settle();
    EXPECT_TRUE(host.calls.empty());

    runTask(preview.play(QStringLiteral("pulse"), 0.6));
    preview.stop();
    preview.stop();
    clock.fire(0); // cancelled by the stop
    ScriptedHost::settle();
    EXPECT_EQ(host.methods(), (std::vector<std::string>{"previewStart", "previewStop"}));
}

// When the file cannot be made, play() returns the error, leaves the playing state empty and does
// not call the host.
TEST_F(OutputTest, PreviewWithoutItsFileReportsAndPlaysNothing) {
    writeFileBytes(dir.filePath(QStringLiteral("blocker")), "x");
    SoundLibrary library(dir.filePath(QStringLiteral("blocker/Sondrel")));
    SoundPreview preview(library, clock);
    const auto failure = runTask(preview.play(QStringLiteral("toll"), 0.6));
    EXPECT_TRUE(failure.has_value());
    EXPECT_FALSE(preview.playing().has_value());
    ScriptedHost::settle();
    EXPECT_TRUE(host.calls.empty());
}

// The language picks the words, the location goes into the title and the name into the body. The
// volume setting is 0.8 throughout, yet a drill is sent at 0.3.
TEST_F(OutputTest, AlarmStartSendsSoundVolumeAndTexts) {
    struct Case {
        const char* language;
        bool drill;
        double volume;
        const char* title;
        const char* body;
    };
    const Case cases[] = {
        {"en", false, 0.8, "ALARM: Room 12", "from Ana"},
        {"en", true, 0.3, "DRILL: Room 12", "from Ana"},
        {"es", false, 0.8, "ALARMA: Room 12", "de Ana"},
        {"es", true, 0.3, "SIMULACRO: Room 12", "de Ana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.drill ? " drill" : ""));
        // Every round sets all three values, so nothing saved by the round before can decide the
        // result.
        SettingsChange change;
        change.language = QString::fromLatin1(c.language);
        change.volume = 0.8;
        change.soundId = QStringLiteral("klaxon");
        auto s = settings(change);
        SoundLibrary library(dir.path());
        NativeAlarmOutput output(*s, library, false);
        host.calls.clear();
        runTask(output.start(alarmFrom("Ana", "Room 12", c.drill)));

        ASSERT_EQ(host.methods(), std::vector<std::string>{"alarmStart"});
        const auto& call = host.calls[0];
        // The loop below dereferences the map pointer, so a call with other arguments has to end
        // the test here.
        ASSERT_TRUE(call.arguments.is<EncodableMap>());
        std::vector<std::string> keys;
        for (const auto& [key, value] : *call.arguments.get<EncodableMap>())
            keys.push_back(key);
        // The keys are compared as an ordered list, so an extra, missing or moved argument fails.
        EXPECT_EQ(keys, (std::vector<std::string>{"soundPath", "volume", "title", "body"}));
        EXPECT_EQ(arg(call, "soundPath"), EncodableValue(soundPath("klaxon").toStdString()));
        EXPECT_EQ(arg(call, "volume"), EncodableValue(c.volume));
        EXPECT_EQ(arg(call, "title"), EncodableValue(c.title));
        EXPECT_EQ(arg(call, "body"), EncodableValue(c.body));
    }
}

TEST_F(OutputTest, FullVolumeStillTravelsAsAReal) {
    SettingsChange change;
    change.volume = 1;
    auto s = settings(change);
    SoundLibrary library(dir.path());
    NativeAlarmOutput output(*s, library, false);
    runTask(output.start(alarmFrom("Ana", "Hall", false)));
    ASSERT_EQ(host.calls.size(), 1u);
    // Looks at the type held in the argument, not its value: a volume of 1 must not arrive as an
    // integer.
    EXPECT_TRUE(arg(host.calls[0], "volume").is<double>());
}

TEST_F(OutputTest, SilentOutputSendsAnEmptyPathAndWritesNoFile) {
    auto s = settings();
    SoundLibrary library(dir.path());
    // The last argument switches the sound off. The alarm is still announced to the host, with an
    // empty path and the volume of 0.6 that applies when no setting was changed.
    NativeAlarmOutput output(*s, library, true);
    runTask(output.start(alarmFrom("Ana", "Hall", false)));
    ASSERT_EQ(host.methods(), std::vector<std::string>{"alarmStart"});
    EXPECT_EQ(arg(host.calls[0], "soundPath"), EncodableValue(std::string()));
    EXPECT_EQ(arg(host.calls[0], "volume"), EncodableValue(0.6));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.wav")}).isEmpty());
}

TEST_F(OutputTest, StopDuringTheFileWriteWins) {
    auto s = settings();
    SoundLibrary library(dir.path());
    NativeAlarmOutput output(*s, library, false);
    // Usually the start still waits for its file here; a write that a worker finished at once
    // lets it through first, and then the stop still comes last.
    auto pending = output.start(alarmFrom("Ana", "Hall", false));
    output.stop();
    runTask(std::move(pending));
    ScriptedHost::settle();
    const auto methods = host.methods();
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods.back(), "alarmStop");
    // Everything before the final stop must be a start. That accepts a lone alarmStop as well as
    // alarmStart followed by alarmStop.
    EXPECT_EQ(size_t(std::count(methods.begin(), methods.end(), "alarmStart")), methods.size() - 1);

    // A later start goes through again.
    runTask(output.start(alarmFrom("Ana", "Hall", false)));
    EXPECT_EQ(host.methods().back(), "alarmStart");
    EXPECT_EQ(host.methods().size(), methods.size() + 1);
}

// The second start takes over while the first may still be waiting for its file. The first task
// must still finish, but without sending anything, so the host sees a single alarm with the second
// location.
TEST_F(OutputTest, ALaterStartReplacesOneStillWaiting) {
    auto s = settings();
    SoundLibrary library(dir.path());
    NativeAlarmOutput output(*s, library, false);
    auto first = output.start(alarmFrom("Ana", "Hall", false));
    runTask(output.start(alarmFrom("Luis", "Gym", false)));
    runTask(std::move(first));
    ASSERT_EQ(host.methods(), std::vector<std::string>{"alarmStart"});
    EXPECT_EQ(arg(host.calls[0], "title"), EncodableValue("ALARM: Gym"));
}

// A preview without its file sends nothing, but an alarm must go out regardless. It is sent with
// an empty path, so the host gets the alarm even though there is no sound to play.
TEST_F(OutputTest, AlarmWithoutItsFileStillTakesOverInSilence) {
    QTemporaryDir settingsDir;
    auto s = runTask(Settings::load(settingsDir.path(), QStringLiteral("en")));
    writeFileBytes(dir.filePath(QStringLiteral("blocker")), "x");
    SoundLibrary library(dir.filePath(QStringLiteral("blocker/Sondrel")));
    NativeAlarmOutput output(*s, library, false);
    runTask(output.start(alarmFrom("Ana", "Hall", false)));
    ASSERT_EQ(host.methods(), std::vector<std::string>{"alarmStart"});
    EXPECT_EQ(arg(host.calls[0], "soundPath"), EncodableValue(std::string()));
}
