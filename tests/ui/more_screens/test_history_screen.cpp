/*
 * Checks that the history screen follows its store: what the rows, titles and empty text show
 * while entries are added, changed and pushed out. Most tests open the screen first and change the
 * store afterwards, directly or through an alarm sent by another device, so the rows have to
 * update on a screen already on show. Row 0 holds the newest entry, and higher numbers are older.
 * The last test looks at the home screen instead.
 */
#include "more_fixture.h"

#include "settings/strings.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gives -1 when the list is not found, so a missing list can't pass for an empty one or match an
// expected count.
int rowCount(MoreScreens& app) {
    QObject* list = app.find(u"historyRows"_s);
    return list ? list->property("count").toInt() : -1;
}

QDateTime at(int minute) {
    return QDateTime(QDate(2026, 12, 18), QTime(10, minute));
}

} // namespace

TEST(HistoryScreen, AnEmptyStoreShowsOnlyTheEmptyText) {
    for (const QString& language : {u"en"_s, u"es"_s}) {
        MoreScreens app(language);
        ASSERT_TRUE(app.ok);
        ASSERT_TRUE(app.openHistory());
        EXPECT_TRUE(app.shown(u"historyEmpty"_s));
        EXPECT_EQ(app.text(u"historyEmpty"_s), Strings(language == u"es").historyEmpty());
        EXPECT_FALSE(app.shown(u"historyRows"_s));
        EXPECT_EQ(app.text(u"screenTitle"_s), Strings(language == u"es").historyTitle());
    }
}

TEST(HistoryScreen, RedrawsOnEveryChangeOfTheStore) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openHistory());
    AlarmHistory& history = *app.device.history;

    history.raised(at(1), false, u"a1"_s, u"Gym"_s, false, u"Bo"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount(app) == 1; }, 1000));
    EXPECT_FALSE(app.shown(u"historyEmpty"_s));
    EXPECT_EQ(app.text(u"historyTitle_0"_s), u"Gym"_s);
    EXPECT_TRUE(app.text(u"historySubtitle_0"_s).endsWith(u"\nno clear seen on this device"));

    history.acked(u"a1"_s, u"Cy"_s);
    // No wait stands between the store call and this check, so a row that redraws late fails here.
    EXPECT_TRUE(app.text(u"historySubtitle_0"_s).endsWith(u" · sounded on 1"));
    history.cleared(u"a1"_s, u"Cy"_s, at(9));
    EXPECT_TRUE(app.text(u"historySubtitle_0"_s).endsWith(u"\ncleared 10:09 by Cy · sounded on 1"));

    // The newest goes on top.
    history.raised(at(2), true, u"a2"_s, u"Hall"_s, true, u"Ana"_s);
    EXPECT_EQ(rowCount(app), 2);
    EXPECT_EQ(app.text(u"historyTitle_0"_s), u"Hall · DRILL"_s);
}

TEST(HistoryScreen, TheCapPushesTheOldestOutWhileOpen) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openHistory());
    AlarmHistory& history = *app.device.history;
    // Entries lie one second apart, so "Place 0" is the oldest and ends in row 199, which fits a
    // cap of 200. The last is at 10:03:19, still before the 10:59 entry added below.
    for (int i = 0; i < kMaxHistoryEntries; ++i)
        history.raised(at(0).addSecs(i), false, u"a"_s + QString::number(i),
                       u"Place "_s + QString::number(i), false, u"Bo"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount(app) == kMaxHistoryEntries; }, 1000));
    auto* list = app.find(u"historyRows"_s);
    QMetaObject::invokeMethod(list, "positionViewAtEnd"); // the oldest drawn
    QTest::qWait(50);
    EXPECT_EQ(app.text(u"historyTitle_199"_s), u"Place 0"_s);

    history.raised(at(59), false, u"new"_s, u"Newest"_s, false, u"Bo"_s);
    EXPECT_EQ(rowCount(app), kMaxHistoryEntries);
    EXPECT_EQ(app.text(u"historyTitle_0"_s), u"Newest"_s);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTest::qWait(50);
    // "Place 0" has dropped out, and "Place 1" has moved down from row 198 to 199.
    EXPECT_EQ(app.text(u"historyTitle_199"_s), u"Place 1"_s);
}

TEST(HistoryScreen, AnAlarmArrivingWhileOpenCoversItAndShowsInTheList) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openHistory());
    app.device.alarmFrom(u"00112233aabbccdd"_s, u"Bo"_s, u"Front desk"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowCount(app) == 1; }, 1000));
    EXPECT_EQ(app.text(u"historyTitle_0"_s), u"Front desk"_s);
    auto* alarmView = app.find(u"alarmView"_s);
    ASSERT_NE(alarmView, nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return alarmView->property("item").value<QObject*>(); }, 2000));
    // The layer takes the press meant for the back action: the history stays open beneath.
    ASSERT_TRUE(app.click(u"historyBack"_s));
    // Nothing should happen, so there is no condition to wait for; the pause gives a wrong step
    // back time to show. Depth 2 is home plus history.
    QTest::qWait(300);
    EXPECT_EQ(app.depth(), 2);
}

TEST(HistoryScreen, BackReturnsHome) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openHistory());
    ASSERT_TRUE(app.click(u"historyBack"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.depth() == 1 && app.settled(); }, 3000));
}

TEST(HomeScreen, TheUpdateChipTakesNoRoomWithoutAnUpdate) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    // Found first, so that the check below means a hidden chip and not an absent one.
    ASSERT_NE(app.item(u"updateChip"_s), nullptr);
    EXPECT_FALSE(app.shown(u"updateChip"_s));
    EXPECT_TRUE(app.shown(u"historyAction"_s));
}
