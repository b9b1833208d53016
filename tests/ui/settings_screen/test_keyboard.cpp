/*
 * Drives the screens with the keyboard and checks that Tab reaches the controls in reading order,
 * that stops have accessible names and that focused items scroll into view. tabThrough() records
 * one round of the focus and expectInOrder() compares it with the wanted stops, while tabTo()
 * moves the focus to one control so that a key can act on it. The JoinWatch tests, which use the
 * pointer for their clicks, check the notice shown when nobody is heard after a join. Time in the
 * hold and join tests comes from the manual clock in ScreenServices, so seconds pass without
 * waiting.
 */
#include "shown_root.h"

#include "settings/strings.h"
#include "ui/hold_progress.h"
#include "ui/join_watch.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// What a control is called here: its own object name, else that of the nearest named item
// around it (a text field inside its OutlinedField).
QString nameOf(QQuickItem* item) {
    // Climbs the visual parents, so a nameless inner text field is reported under the field that
    // wraps it.
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty())
            return at->objectName();
    return u"<unnamed>"_s;
}

// An item without an accessible interface gives an empty string, which tabThrough() counts as
// unnamed.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QString();
}

// Presses Tab until the focus comes round again: the names of the controls in their order,
// each with what a screen reader would call it.
struct Walk {
    // Names can repeat here, as the section headers share one. Entries in unnamed also carry the
    // class name, to help find the control.
    QStringList order;
    QStringList unnamed;
};
// The round starts at the control the first Tab reaches, not at the one focused before. With stops
// A, B and C the fourth press comes back to A and ends the walk, leaving A, B, C. Items are
// compared by pointer because names can repeat. The limit of 60 presses ends a walk that does not
// come back to its start.
Walk tabThrough(QQuickWindow& window) {
    Walk walk;
    QQuickItem* first = nullptr;
    for (int press = 0; press < 60; ++press) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QQuickItem* focused = window.activeFocusItem();
        if (!focused || focused == first)
            break;
        if (!first)
            first = focused;
        walk.order << nameOf(focused);
        if (accessibleName(focused).trimmed().isEmpty())
            walk.unnamed << nameOf(focused) + u" ("_s +
                                QString::fromLatin1(focused->metaObject()->className()) + u')';
    }
    return walk;
}

// The walk goes round: it is read from the first wanted stop on.
void expectInOrder(QStringList order, const QStringList& wanted) {
    // Turns the round so that it begins at the first wanted name: C, D, A, B with A wanted first
    // becomes A, B, C, D. Controls not asked for may lie between the wanted ones. The assertion
    // leaves only this helper, so the calling test goes on after a failure.
    const qsizetype start = order.indexOf(wanted.first());
    ASSERT_GE(start, 0) << wanted.first().toStdString();
    order = order.mid(start) + order.first(start);
    qsizetype from = 0;
    for (const QString& name : wanted) {
        // The search starts after the previous match, so a name wanted several times must be met
        // at as many separate stops. When one is missing, the position stays put and the remaining
        // names are still checked.
        const qsizetype at = order.indexOf(name, from);
        EXPECT_GE(at, 0) << name.toStdString() << " not reached after position " << from << " in "
                         << order.join(u", "_s).toStdString();
        if (at >= 0)
            from = at + 1;
    }
}

// Sends one key click per character to whatever has the focus, so move the focus first. Keep to
// plain ASCII, as the text is cut down to single bytes.
void typeText(QQuickWindow& window, const QString& text) {
    for (const char c : text.toLatin1())
        QTest::keyClick(&window, c);
}

void pressSpace(QQuickWindow& window) {
    QTest::keyClick(&window, Qt::Key_Space);
    // Lets the event loop run, so what the key set off can begin before the caller goes on.
    QTest::qWait(50);
}

// Moves the focus with Tab to the named control; false when Tab never reaches it.
bool tabTo(QQuickWindow& window, const QString& name) {
    // Looks before pressing, so a control that already has the focus is accepted without moving.
    // With a repeated name it stops at the first one reached.
    for (int press = 0; press < 60; ++press) {
        QQuickItem* focused = window.activeFocusItem();
        if (focused && nameOf(focused) == name)
            return true;
        QTest::keyClick(&window, Qt::Key_Tab);
    }
    return false;
}

// Whether the named item lies wholly within the scroller's view.
bool inSight(ShownRoot& root, const QString& name, const QString& scrollerName) {
    QQuickItem* item = root.item(name);
    QQuickItem* scroller = root.item(scrollerName);
    if (!item || !scroller)
        return false;
    // Only the vertical extent is compared. In a view 500 high, an item 56 high at 460 ends at 516
    // and is not in sight; an item taller than the view cannot pass.
    const QRectF seen = item->mapRectToItem(scroller, QRectF(0, 0, item->width(), item->height()));
    return seen.top() >= 0 && seen.bottom() <= scroller->height();
}

} // namespace

TEST(Keyboard, TheFirstRunIsReachedInReadingOrderAndEveryStopHasAName) {
    // Qt Quick Controls supply their accessible names when accessibility is active, so it is
    // turned on before the window is built.
    QAccessible::setActive(true);
    ScreenServices s;
    ShownRoot root(s, 1024, 600);
    ASSERT_TRUE(root.ok);
    const Walk walk = tabThrough(root.window);
    expectInOrder(walk.order, {u"language_en"_s, u"language_es"_s, u"locationField"_s,
                               u"nameField"_s, u"choiceNew"_s, u"choiceJoin"_s, u"startButton"_s});
    EXPECT_TRUE(walk.unnamed.isEmpty()) << walk.unnamed.join(u", "_s).toStdString();
}

TEST(Keyboard, EverySettingReachedWithTabOnceItsSectionIsOpen) {
    QAccessible::setActive(true);
    ScreenServices s;
    s.configure();
    ShownRoot root(s, 1024, 600);
    ASSERT_TRUE(root.ok);
    ASSERT_TRUE(tabTo(root.window, u"settingsAction"_s));
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"backAction"_s); }, 2000));
    // Each section opens with Space on its header.
    for (const QString& section :
         {u"facilitySection"_s, u"soundSection"_s, u"computerSection"_s, u"advancedSection"_s}) {
        // The headers have the same name, so the search is limited to the children of one section.
        QQuickItem* header = root.item(section)->findChild<QQuickItem*>(u"sectionHeader"_s);
        ASSERT_NE(header, nullptr);
        // The focus is set directly here; whether Tab reaches the headers is checked by the walk
        // further down.
        header->forceActiveFocus(Qt::TabFocusReason);
        pressSpace(root.window);
        EXPECT_TRUE(root.item(section)->property("expanded").toBool()) << section.toStdString();
    }
    const Walk walk = tabThrough(root.window);
    // The four sectionHeader entries stand for four different stops. After facilityRenew, for
    // example, the next one matched must come later in the round than the facility section's own
    // header.
    expectInOrder(walk.order, {u"backAction"_s,      u"language_en"_s,       u"language_es"_s,
                               u"locationField"_s,   u"nameField"_s,         u"sectionHeader"_s,
                               u"facilityCopy"_s,    u"facilityJoinOther"_s, u"facilityRenew"_s,
                               u"sectionHeader"_s,   u"soundTile"_s,         u"volumeSlider"_s,
                               u"volumeTest"_s,      u"drillSwitch"_s,       u"sectionHeader"_s,
                               u"autostartSwitch"_s, u"quitTile"_s,          u"sectionHeader"_s,
                               u"portField"_s,       u"targetsField"_s,      u"historyTile"_s});
    EXPECT_TRUE(walk.unnamed.isEmpty()) << walk.unnamed.join(u", "_s).toStdString();
    // At 1024 x 600 the list is far longer than the window: each stop comes into sight.
    for (const QString& name : {u"historyTile"_s, u"quitTile"_s, u"facilityRenew"_s}) {
        // The names run from the end of the list upwards, so Tab has to go round past the last
        // control to reach the next one, and the list has to scroll back as well as down.
        ASSERT_TRUE(tabTo(root.window, name));
        EXPECT_TRUE(inSight(root, name, u"settingsScroller"_s)) << name.toStdString();
    }
}

TEST(Keyboard, FromFirstStartToARaisedAlarmWithoutThePointer) {
    ScreenServices s;
    ShownRoot root(s, 1024, 600);
    ASSERT_TRUE(root.ok);
    ASSERT_TRUE(tabTo(root.window, u"locationField"_s));
    typeText(root.window, u"Room 12"_s);
    // A single Tab must lead from the location to the name; otherwise the name would be typed
    // elsewhere.
    QTest::keyClick(&root.window, Qt::Key_Tab);
    typeText(root.window, u"Ana"_s);
    ASSERT_TRUE(tabTo(root.window, u"startButton"_s));
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"alarmButton"_s); }, 3000));
    EXPECT_TRUE(s.settings->isConfigured());

    ASSERT_TRUE(tabTo(root.window, u"alarmButton"_s));
    auto* hold = root.item(u"alarmButton"_s)->property("progress").value<HoldProgress*>();
    // The hold is timed by the manual clock from before the key goes down, so its start and end
    // are read from the same source.
    hold->setClock([&s] { return s.clock.nowMs(); });
    QTest::keyPress(&root.window, Qt::Key_Space);
    s.clock.advance(std::chrono::milliseconds(1000));
    // Moving the clock does not tell the hold that time has passed, so it is asked to look again
    // while the key is still down. The release comes afterwards, when the full 1000 ms have been
    // counted.
    hold->advance();
    QTest::keyRelease(&root.window, Qt::Key_Space);
    ASSERT_EQ(s.mesh->alarms().size(), 1);
    // Marked as this device's own alarm, not one heard from a peer.
    EXPECT_TRUE(s.mesh->alarms().first().mine);
}

TEST(Keyboard, EnterSubmitsTheJoinDialogsCode) {
    ScreenServices s;
    s.configure();
    ShownRoot root(s, 1024, 600);
    ASSERT_TRUE(tabTo(root.window, u"settingsAction"_s));
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"facilitySection"_s); }, 2000));
    // The section is opened through its property, as opening it by key is covered by another test.
    root.item(u"facilitySection"_s)->setProperty("expanded", true);
    root.item(u"facilityJoinOther"_s)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&root.window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000));
    QTest::qWait(300); // the dialog gives its field the keys once it is shown
    typeText(root.window, kCodeB);
    QTest::keyClick(&root.window, Qt::Key_Return);
    // Enter leads to a confirmation and does not join at once; the code dialog must have closed by
    // then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinConfirm"_s); }, 2000));
    EXPECT_FALSE(root.isOpen(u"joinDialog"_s));
}

TEST(Keyboard, QuitAsksFirstAndEscapeKeepsTheDeviceRunning) {
    // Both languages run the same steps, each with new services and a new window, so no call to
    // quit carries over into the second round.
    for (const bool spanish : {false, true}) {
        ScreenServices s;
        s.configure();
        runTask(s.settings->update({.language = spanish ? u"es"_s : u"en"_s}));
        ShownRoot root(s, 1024, 600);
        ASSERT_TRUE(tabTo(root.window, u"settingsAction"_s));
        pressSpace(root.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"computerSection"_s); }, 2000));
        root.item(u"computerSection"_s)->setProperty("expanded", true);
        root.item(u"quitTile"_s)->forceActiveFocus(Qt::TabFocusReason);
        pressSpace(root.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"quitConfirm"_s); }, 2000));
        const Strings strings(spanish);
        // The text is compared with the Strings of the chosen language, so a dialog left in the
        // other language fails.
        EXPECT_EQ(root.find(u"quitConfirm"_s)->property("body").toString(), strings.quitAskBody());
        QTest::keyClick(&root.window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !root.isOpen(u"quitConfirm"_s); }, 2000));
        // Calls to the host may arrive late, so they are allowed to settle before the test
        // concludes that none asked to quit.
        ScriptedHost::settle();
        auto methods = s.host.methods();
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "quit"), 0);

        // Yes quits.
        root.item(u"quitTile"_s)->forceActiveFocus(Qt::TabFocusReason);
        pressSpace(root.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"quitConfirm"_s); }, 2000));
        ASSERT_TRUE(root.click(u"confirmYes"_s));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto called = s.host.methods();
                // Waited for because the call goes out asynchronously. The count must be exactly
                // one, so a doubled call fails too.
                return std::count(called.begin(), called.end(), "quit") == 1;
            },
            2000));
    }
}

// A code taken by a join and no other device heard for 30 s: the home screen says to check
// the code, until someone is heard.
TEST(JoinWatch, ThirtySecondsWithoutAnyoneAfterAJoinAreSaid) {
    ScreenServices s;
    ShownRoot root(s, 1024, 600);
    // The watch is looked up as a QObject of the window, as it need not be a visible item.
    auto* watch = root.window.findChild<JoinWatch*>(u"joinWatch"_s);
    ASSERT_NE(watch, nullptr);
    // Replaced before the join, so the 30 seconds are counted on the manual clock from the start.
    watch->setClock(s.clock);
    ASSERT_TRUE(root.type(u"locationField"_s, u"Front desk"_s));
    ASSERT_TRUE(root.type(u"nameField"_s, u"Bo"_s));
    ASSERT_TRUE(root.click(u"choiceJoin"_s));
    ASSERT_TRUE(root.type(u"setupCodeField"_s, kCodeA));
    ASSERT_TRUE(root.click(u"startButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"alarmButton"_s); }, 3000));

    // One second short of the limit. The short real wait lets a notice that came too early appear,
    // so the check below can catch it.
    s.clock.advance(std::chrono::seconds(29));
    QTest::qWait(20);
    EXPECT_FALSE(root.shown(u"joinUnheard"_s));
    // 29 + 1 reaches exactly 30 s, so the limit itself already counts as unheard.
    s.clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.shown(u"joinUnheard"_s); }, 1000));
    EXPECT_EQ(root.item(u"joinUnheard"_s)->property("text").toString(),
              Strings(false).joinUnheard());
    s.hearPeer(u"a1a1a1a1a1a1a1a1"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.shown(u"joinUnheard"_s); }, 1000));
    // Settled: the peer going quiet later is the banner's business, not this one's.
    s.clock.advance(std::chrono::seconds(60));
    QTest::qWait(20);
    EXPECT_FALSE(root.shown(u"joinUnheard"_s));
}

// The same setup without choosing to join: the device starts a facility of its own, where hearing
// nobody is normal.
TEST(JoinWatch, ANewFacilityIsNoJoin) {
    ScreenServices s;
    ShownRoot root(s, 1024, 600);
    auto* watch = root.window.findChild<JoinWatch*>(u"joinWatch"_s);
    ASSERT_NE(watch, nullptr);
    watch->setClock(s.clock);
    ASSERT_TRUE(root.type(u"locationField"_s, u"Room 12"_s));
    ASSERT_TRUE(root.type(u"nameField"_s, u"Ana"_s));
    ASSERT_TRUE(root.click(u"startButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"alarmButton"_s); }, 3000));
    // Well past the 30 s at which a join would be reported.
    s.clock.advance(std::chrono::seconds(40));
    QTest::qWait(20);
    EXPECT_FALSE(root.shown(u"joinUnheard"_s));
}

TEST(Keyboard, HomeSoundPickerAndHistoryAreWalkedInOrderWithNames) {
    QAccessible::setActive(true);
    ScreenServices s;
    s.configure();
    ShownRoot root(s, 1024, 600);
    ASSERT_TRUE(root.ok);
    // The home screen is walked first, before any other page has been pushed over it.
    Walk walk = tabThrough(root.window);
    expectInOrder(walk.order, {u"historyAction"_s, u"settingsAction"_s, u"alarmButton"_s});
    EXPECT_TRUE(walk.unnamed.isEmpty()) << walk.unnamed.join(u", "_s).toStdString();

    // The sound picker, from the settings' sound tile.
    ASSERT_TRUE(tabTo(root.window, u"settingsAction"_s));
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"soundSection"_s); }, 2000));
    root.item(u"soundSection"_s)->setProperty("expanded", true);
    root.item(u"soundTile"_s)->forceActiveFocus(Qt::TabFocusReason);
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"soundPickerBack"_s); }, 2000));
    // Tabbing during the transition could still meet controls of the page that is leaving.
    QTest::qWait(400); // the push has ended
    walk = tabThrough(root.window);
    // Not a full list: the toggles of wail and pulse, for instance, are left out, and
    // expectInOrder() accepts further stops in between.
    expectInOrder(walk.order, {u"soundPickerBack"_s, u"soundRow_yelp"_s, u"soundToggle_yelp"_s,
                               u"soundRow_wail"_s, u"soundRow_pulse"_s, u"soundRow_swell"_s,
                               u"soundToggle_swell"_s});
    EXPECT_TRUE(walk.unnamed.isEmpty()) << walk.unnamed.join(u", "_s).toStdString();
    // The last row, far below the fold, is scrolled into sight.
    ASSERT_TRUE(tabTo(root.window, u"soundRow_swell"_s));
    EXPECT_TRUE(inSight(root, u"soundRow_swell"_s, u"soundScroller"_s));

    // Back twice with the keys, then the history.
    ASSERT_TRUE(tabTo(root.window, u"soundPickerBack"_s));
    // Each step back waits until the page has gone, so the next tabTo() searches the page below
    // and not the one that is closing.
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root.shown(u"soundPickerBack"_s); }, 2000));
    ASSERT_TRUE(tabTo(root.window, u"backAction"_s));
    pressSpace(root.window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root.shown(u"backAction"_s); }, 2000));
    ASSERT_TRUE(tabTo(root.window, u"historyAction"_s));
    // Return is used here where the other steps use Space, so both keys are shown to work on an
    // action button.
    QTest::keyClick(&root.window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"historyBack"_s); }, 2000));
    QTest::qWait(400);
    walk = tabThrough(root.window);
    // No alarm was raised in this test, so the way back is the one stop asked for.
    expectInOrder(walk.order, {u"historyBack"_s});
    EXPECT_TRUE(walk.unnamed.isEmpty()) << walk.unnamed.join(u", "_s).toStdString();
}
