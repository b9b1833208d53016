/*
 * Checks the texts a history row shows: zero-padded numbers, day and clock in local time, and the
 * title and subtitle in English and Spanish. The cases start from a common entry with a fixed time
 * and change only the fields they are about. One test switches the process's time zone; the others
 * build local times, so they hold in whatever zone the machine uses.
 */
#include "ui/history_rows.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// With no zone given, Qt takes the time as local, so the same digits are expected back wherever
// the tests run.
QDateTime local(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The common starting point, 2026-12-18 14:07, with no clear or acks set here; tests fill those in
// on their copy.
HistoryEntry entry(const QString& location, const QString& from, bool mine = false,
                   bool drill = false) {
    HistoryEntry e;
    e.id = u"a1"_s;
    e.at = local(2026, 12, 18, 14, 7);
    e.from = from;
    e.location = location;
    e.mine = mine;
    e.drill = drill;
    return e;
}

// Runs the test body with the process's time zone set, then puts the old one back.
class InTimeZone {
public:
    // Copies the old value before it is overwritten. An unset variable gives a null array, which
    // the destructor tells apart from one set to empty text.
    explicit InTimeZone(const char* tz) : _old(std::getenv("TZ")) {
        qputenv("TZ", tz);
        // Makes the C library read TZ again; changing the variable alone may leave the earlier
        // zone in use.
        tzset();
    }
    // Restoring in the destructor also covers a test body that returns early on a failed
    // assertion.
    ~InTimeZone() {
        if (_old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", _old);
        tzset();
    }

private:
    QByteArray _old;
};

} // namespace

TEST(HistoryRows, TwoDigitsPadsOnlySingleDigits) {
    struct Case {
        int n;
        QString text;
    };
    // Covers zero, both sides of the step from one digit to two, and 2026, which must come through
    // uncut.
    for (const Case& c : {Case{0, u"00"_s}, Case{7, u"07"_s}, Case{10, u"10"_s}, Case{59, u"59"_s},
                          Case{2026, u"2026"_s}})
        EXPECT_EQ(twoDigits(c.n), c.text) << c.n;
}

TEST(HistoryRows, DayAndClockInLocalTime) {
    struct Case {
        QDateTime time;
        QString day;
        QString clock;
    };
    // Month, day, hour and minute are padded to two digits but the year is not, hence 987-01-01; a
    // five-digit year stays whole.
    const Case cases[] = {
        {local(2026, 3, 3, 9, 5), u"2026-03-03"_s, u"09:05"_s},
        {local(2026, 12, 31, 23, 59), u"2026-12-31"_s, u"23:59"_s},
        {local(987, 1, 1, 0, 0), u"987-01-01"_s, u"00:00"_s},
        {local(12026, 10, 9, 12, 30), u"12026-10-09"_s, u"12:30"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayText(c.time), c.day);
        EXPECT_EQ(clockText(c.time), c.clock);
    }
}

TEST(HistoryRows, UtcTimesAreShownInTheComputersZone) {
    // The sign in Etc zone names is reversed, so GMT+6 lies west of Greenwich. 03:05 UTC less six
    // hours is 21:05 on the day before, so the day is tested along with the clock.
    InTimeZone zone("Etc/GMT+6"); // six hours behind UTC
    const QDateTime utc(QDate(2026, 3, 3), QTime(3, 5), QTimeZone::utc());
    EXPECT_EQ(dayText(utc), u"2026-03-02"_s);
    EXPECT_EQ(clockText(utc), u"21:05"_s);
}

TEST(HistoryRows, TitleAndSubtitle) {
    HistoryEntry cleared = entry(u"Front desk"_s, u"Bo"_s);
    cleared.clearedAt = local(2026, 12, 18, 14, 20);
    cleared.clearedBy = u"Cy"_s;
    // Two names here are what the expected "sounded on 2" counts; the names themselves are not
    // shown.
    cleared.acks = {u"Cy"_s, u"Di"_s};

    HistoryEntry clearedByNobody = entry(u"Front desk"_s, u"Bo"_s);
    clearedByNobody.clearedAt = local(2026, 12, 18, 15, 0);

    // Sets the clearer's name to an empty string explicitly, where the entry above leaves the
    // field untouched. Both must read "(unnamed)".
    HistoryEntry clearedByEmpty = clearedByNobody;
    clearedByEmpty.clearedBy = QString();

    HistoryEntry drill = entry(u"Gym"_s, u"Bo"_s, false, true);
    drill.at = local(2026, 3, 3, 9, 5);

    // A raiser name is filled in on purpose, so the expected "sent from this device" proves that
    // it is ignored for the device's own alarms.
    HistoryEntry mineAcked = entry(u"Room 12"_s, u"Ana"_s, true);
    mineAcked.acks = {u"Bo"_s};

    struct Case {
        const char* what;
        HistoryEntry entry;
        bool spanish;
        QString title;
        QString subtitle;
    };
    // The subtitle is two lines: when and from whom, then how it ended. A clear shows only its
    // clock time, and the "sounded on" part is left out when there are no acks. In Spanish the
    // fixed words change, while locations and people's names stay as entered.
    const Case cases[] = {
        {"heard, not cleared, no acks", entry(u"Front desk"_s, u"Bo"_s), false, u"Front desk"_s,
         u"2026-12-18 14:07 · from Bo\nno clear seen on this device"_s},
        {"cleared with acks", cleared, false, u"Front desk"_s,
         u"2026-12-18 14:07 · from Bo\ncleared 14:20 by Cy · sounded on 2"_s},
        {"cleared by no name", clearedByNobody, false, u"Front desk"_s,
         u"2026-12-18 14:07 · from Bo\ncleared 15:00 by (unnamed)"_s},
        {"cleared by an empty name", clearedByEmpty, false, u"Front desk"_s,
         u"2026-12-18 14:07 · from Bo\ncleared 15:00 by (unnamed)"_s},
        {"drill", drill, false, u"Gym · DRILL"_s,
         u"2026-03-03 09:05 · from Bo\nno clear seen on this device"_s},
        {"mine never names the raiser", mineAcked, false, u"Room 12"_s,
         u"2026-12-18 14:07 · sent from this device\nno clear seen on this device · sounded on 1"_s},
        {"no location, no name", entry(QString(), QString()), false, u"(unnamed)"_s,
         u"2026-12-18 14:07 · from (unnamed)\nno clear seen on this device"_s},
        {"Spanish drill", drill, true, u"Gym · SIMULACRO"_s,
         u"2026-03-03 09:05 · de Bo\neste equipo no vio que se apagara"_s},
        {"Spanish cleared", cleared, true, u"Front desk"_s,
         u"2026-12-18 14:07 · de Bo\napagada 14:20 por Cy · sonó en 2"_s},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label says
    // which one failed.
    for (const Case& c : cases) {
        const HistoryRow row = historyRow(c.entry, Strings(c.spanish));
        EXPECT_EQ(row.title, c.title) << c.what;
        EXPECT_EQ(row.subtitle, c.subtitle) << c.what;
        EXPECT_EQ(row.drill, c.entry.drill) << c.what;
    }
}
