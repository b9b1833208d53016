/*
 * Exercises AlarmHistory on real files in a temporary folder: loading, the rules for raising,
 * acknowledging and clearing, the cap on entries, and the writes behind the changes. A change
 * shows in entries at once, while the file follows later through the event loop, so tests wait for
 * flushed before they look at the disk. Signal spies are attached after the setup, so they count
 * only the changes under test.
 */
#include "history/alarm_history.h"

#include "core/atomic_file.h"
#include "entry_printer.h"
#include "file_bytes.h"
#include "history/history_file.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// A fixed moment in milliseconds since the epoch, so results do not depend on the clock. Small
// offsets tell events apart.
constexpr qint64 kBase = 1700000000000;

QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString idOf(const char* prefix, int n) {
    return QStringLiteral("%1-%2").arg(QString::fromUtf8(prefix)).arg(n);
}

// Fills in the details that a test does not care about: both flags are false, the location is Room
// 4 and the sender is Desk.
void raise(AlarmHistory& history, const QString& id, qint64 ms = kBase) {
    history.raised(at(ms), false, id, QStringLiteral("Room 4"), false, QStringLiteral("Desk"));
}

class AlarmHistoryTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("history.json")); }
    // Each call opens a separate history from the same folder, so a second call acts like a
    // restart of the program.
    std::unique_ptr<AlarmHistory> load() const { return runTask(AlarmHistory::load(dir.path())); }
    // Reads the disk and not the memory, so it shows a change only after flushed has completed.
    QList<HistoryEntry> fileEntries() const { return parseHistoryFile(readFileBytes(path())); }
    // An already-open history with a single alarm "a" and no changes counted yet.
    std::unique_ptr<AlarmHistory> withAlarmA() const {
        auto history = load();
        raise(*history, QStringLiteral("a"));
        return history;
    }

    QTemporaryDir dir;
};

TEST_F(AlarmHistoryTest, MissingFileLoadsEmptyAndWritesNothing) {
    auto history = load();
    EXPECT_TRUE(history->entries().isEmpty());
    EXPECT_EQ(history->filePath(), path());
    // Waiting must also end when no write was ever queued.
    runTask(history->flushed());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(AlarmHistoryTest, UnreadableFileLoadsEmpty) {
    // A folder in place of the file makes reading fail for any user, whereas permission bits would
    // not stop root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("history.json")));
    EXPECT_TRUE(load()->entries().isEmpty());
}

TEST_F(AlarmHistoryTest, LoadKeepsTheFileOrderAndSkipsBadElements) {
    // The time 1.5 is no whole number of milliseconds, so x is left out without spoiling its
    // neighbours.
    writeFileBytes(path(), R"([{"id":"b","at":2},{"id":"x","at":1.5},{"id":"a","at":1}])");
    const auto entries = load()->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].id, QStringLiteral("b"));
    EXPECT_EQ(entries[1].id, QStringLiteral("a"));
}

TEST_F(AlarmHistoryTest, RaisedGoesToTheFrontOnce) {
    auto history = load();
    QSignalSpy changes(history.get(), &AlarmHistory::changed);
    // Both flags are true and the two texts differ, so a mix-up of location and sender would show
    // in the comparison below.
    history->raised(at(kBase), true, QStringLiteral("a"), QStringLiteral("Lab"), true,
                    QStringLiteral("Me"));
    raise(*history, QStringLiteral("b"), kBase + 1);
    // The same alarm heard again, with other details, changes nothing.
    raise(*history, QStringLiteral("a"), kBase + 2);
    // Three calls but two signals: the second raise of a neither counts nor moves it back to the
    // front.
    EXPECT_EQ(changes.count(), 2);

    const auto entries = history->entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].id, QStringLiteral("b"));
    HistoryEntry expected;
    expected.id = QStringLiteral("a");
    expected.at = at(kBase);
    expected.from = QStringLiteral("Me");
    expected.location = QStringLiteral("Lab");
    expected.drill = true;
    expected.mine = true;
    EXPECT_EQ(entries[1], expected);
}

struct CapCase {
    const char* name;
    int inFile;
    int raises;
    qsizetype sizeAfter;
    const char* newestAfter;
    const char* oldestAfter;
};

// Adds the parameter to the shared fixture, which is itself a plain test fixture without one.
class HistoryCap : public AlarmHistoryTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(HistoryCap, KeepsTheNewest) {
    const CapCase& c = GetParam();
    QList<HistoryEntry> stored;
    for (int i = 0; i < c.inFile; ++i) {
        HistoryEntry e;
        e.id = idOf("old", i);
        // Higher numbers get earlier times, so the stored list is newest first, with old-0 at the
        // front.
        e.at = at(kBase - i);
        stored.append(e);
    }
    writeFileBytes(path(), serializeHistoryFile(stored));

    auto history = load();
    EXPECT_EQ(history->entries().size(), c.inFile); // no cap on load
    for (int i = 0; i < c.raises; ++i)
        raise(*history, idOf("new", i), kBase + 1 + i);
    runTask(history->flushed());

    const auto entries = history->entries();
    // Stops on a wrong size, since front and back must not be called on an empty list.
    ASSERT_EQ(entries.size(), c.sizeAfter);
    EXPECT_EQ(entries.front().id, QString::fromUtf8(c.newestAfter));
    EXPECT_EQ(entries.back().id, QString::fromUtf8(c.oldestAfter));
    EXPECT_EQ(fileEntries(), entries);
}

// With 250 stored, one more alarm makes 251, and the cut to 200 leaves new-0 and old-0 to old-198.
// In the third case new-0 to new-200 are 201 entries, so new-0 goes. With 199 stored, the new one
// makes exactly 200 and old-198 stays.
INSTANTIATE_TEST_SUITE_P(
    Limit, HistoryCap,
    ::testing::Values(CapCase{"file_of_250_loads_whole", 250, 0, 250, "old-0", "old-249"},
                      CapCase{"next_alarm_trims_250", 250, 1, 200, "new-0", "old-198"},
                      CapCase{"alarm_201_drops_oldest", 0, 201, 200, "new-200", "new-1"},
                      CapCase{"reaching_200_drops_none", 199, 1, 200, "new-0", "old-198"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Ack {
    const char* id;
    const char* name;
};

struct AckCase {
    const char* name;
    std::vector<Ack> acks;
    QStringList expected;
    int changes;
};

class HistoryAcks : public AlarmHistoryTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(HistoryAcks, RecordEachNameOnceInOrder) {
    auto history = withAlarmA();
    QSignalSpy changes(history.get(), &AlarmHistory::changed);
    for (const Ack& ack : GetParam().acks)
        history->acked(QString::fromUtf8(ack.id), QString::fromUtf8(ack.name));
    // An ignored acknowledgement must not signal a change either: Nurse, Office, Nurse gives two.
    EXPECT_EQ(changes.count(), GetParam().changes);
    ASSERT_EQ(history->entries().size(), 1);
    EXPECT_EQ(history->entries()[0].acks, GetParam().expected);
    runTask(history->flushed());
    // This also holds when every acknowledgement was ignored, because the raise of the setup has
    // been written.
    EXPECT_EQ(fileEntries(), history->entries());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HistoryAcks,
    ::testing::Values(AckCase{"in_order_of_first_ack",
                              {{"a", "Nurse"}, {"a", "Office"}, {"a", "Gym"}},
                              {QStringLiteral("Nurse"), QStringLiteral("Office"),
                               QStringLiteral("Gym")},
                              3},
                      AckCase{"empty_name_ignored", {{"a", ""}}, {}, 0},
                      AckCase{"same_name_once",
                              {{"a", "Nurse"}, {"a", "Office"}, {"a", "Nurse"}},
                              {QStringLiteral("Nurse"), QStringLiteral("Office")},
                              2},
                      AckCase{"unknown_id_ignored", {{"b", "Nurse"}}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmHistoryTest, FirstClearWins) {
    auto history = withAlarmA();
    QSignalSpy changes(history.get(), &AlarmHistory::changed);
    history->cleared(QStringLiteral("a"), QStringLiteral("Office"), at(kBase + 10));
    // The later clear must neither replace the time and name nor send a signal.
    history->cleared(QStringLiteral("a"), QStringLiteral("Gym"), at(kBase + 20));
    EXPECT_EQ(changes.count(), 1);
    const HistoryEntry entry = history->entries()[0];
    EXPECT_EQ(entry.clearedAt, std::optional(at(kBase + 10)));
    EXPECT_EQ(entry.clearedBy, std::optional(QStringLiteral("Office")));
}

TEST_F(AlarmHistoryTest, ClearOfAnUnknownAlarmIsIgnored) {
    auto history = withAlarmA();
    const auto before = history->entries();
    QSignalSpy changes(history.get(), &AlarmHistory::changed);
    history->cleared(QStringLiteral("b"), QStringLiteral("Office"), at(kBase + 10));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(history->entries(), before);
}

TEST_F(AlarmHistoryTest, EveryChangeRewritesThePrivateFile) {
    auto history = load();
    raise(*history, QStringLiteral("a"));
    history->acked(QStringLiteral("a"), QStringLiteral("Nurse"));
    history->cleared(QStringLiteral("a"), QStringLiteral("Nurse"), at(kBase + 9));
    raise(*history, QStringLiteral("b"), kBase + 20);
    runTask(history->flushed());

    EXPECT_EQ(readFileBytes(path()), serializeHistoryFile(history->entries()));
    // In the Qt flags 0x0070 covers the group and 0x0007 all others, in hex and not in octal as on
    // Unix. None of these bits may be set.
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x0077, QFileDevice::Permissions());
    // No temporary file may be left behind after the writes.
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral(".tmp")));
    EXPECT_EQ(load()->entries(), history->entries());
}

// Records when each write starts and ends; each takes a few turns of the event loop.
struct WriteLog {
    std::vector<std::string> events;
    QList<QByteArray> written;
    int running = 0;
    // Highest value that running has reached; anything above 1 means that two writes overlapped.
    int mostAtOnce = 0;
};

// The parameters are taken by value, because the coroutine goes on after its caller has returned
// and references could dangle by then.
QCoro::Task<> slowWrite(std::shared_ptr<WriteLog> log, QString path, QByteArray bytes) {
    // Numbers the writes from 1 by counting earlier starts, so it has to come before the new start
    // is recorded.
    const auto n = std::count(log->events.begin(), log->events.end(), "start") + 1;
    log->events.push_back("start");
    log->mostAtOnce = std::max(log->mostAtOnce, ++log->running);
    // Control goes back to the event loop here. A second write begun during this gap would raise
    // running to 2.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    (void)writeFileAtomically(path, bytes);
    log->written.append(bytes);
    --log->running;
    log->events.push_back("end " + std::to_string(n));
}

TEST_F(AlarmHistoryTest, QuickChangesAreWrittenOneAfterAnotherInOrder) {
    auto log = std::make_shared<WriteLog>();
    // The second argument takes over the writing. The lambda only passes its arguments on and is
    // no coroutine itself, so the running write holds its own share of the log.
    auto history = runTask(AlarmHistory::load(dir.path(), [log](QString p, QByteArray b) {
        return slowWrite(log, std::move(p), std::move(b));
    }));

    QList<QList<HistoryEntry>> lists;
    raise(*history, QStringLiteral("a"));
    // Keeps the list as it stands after this change, to be compared with the matching write later.
    lists.append(history->entries());
    history->acked(QStringLiteral("a"), QStringLiteral("Nurse"));
    lists.append(history->entries());
    history->cleared(QStringLiteral("a"), QStringLiteral("Office"), at(kBase + 9));
    lists.append(history->entries());
    // Writing waits for the event that made the changes; then only the first write begins.
    EXPECT_TRUE(log->events.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log->events, std::vector<std::string>{"start"});

    runTask(history->flushed());
    // A start before the previous end would mean that the writes ran side by side.
    const std::vector<std::string> expected = {"start", "end 1", "start",
                                               "end 2", "start", "end 3"};
    EXPECT_EQ(log->events, expected);
    EXPECT_EQ(log->mostAtOnce, 1);
    // Guards the indexing in the loop below.
    ASSERT_EQ(log->written.size(), 3);
    // Each write holds the list of the moment of its change, not a later one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parseHistoryFile(log->written[i]), lists[i]) << "write " << i + 1;
    EXPECT_EQ(readFileBytes(path()), log->written.back());
}

TEST_F(AlarmHistoryTest, FailedWriteIsDroppedAndTheNextChangeWritesAgain) {
    // A folder whose name is taken by a regular file cannot be written to, even by root.
    const QString folder = dir.filePath(QStringLiteral("data"));
    writeFileBytes(folder, "not a folder");
    // Loading must still give a usable, empty history, although the folder is a regular file.
    auto history = runTask(AlarmHistory::load(folder));
    raise(*history, QStringLiteral("a"));
    // Waiting completes even though the write failed, and the alarm stays in memory.
    runTask(history->flushed());
    EXPECT_EQ(history->entries().size(), 1);
    EXPECT_FALSE(QFileInfo(history->filePath()).isFile());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    raise(*history, QStringLiteral("b"), kBase + 1);
    runTask(history->flushed());
    const auto written = parseHistoryFile(readFileBytes(history->filePath()));
    // Both alarms arrive with the second write, because a write holds the full list and not just
    // the latest change.
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(written, history->entries());
}

} // namespace
