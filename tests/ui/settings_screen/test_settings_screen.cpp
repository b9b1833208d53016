/*
 * Plays a user on the real settings screen: the tests click, type and press keys in a shown
 * window, and find items by their object names. ScreenServices is set up first and ShownRoot is
 * built on it; an unconfigured store leads to the first-run screen, a configured one to the home
 * screen, from where openSettings() goes on. Sections start folded, so expand() comes before
 * anything inside them is used. Results are checked both on the screen and in the store or mesh
 * behind it.
 */
#include "shown_root.h"

#include "security/facility_code.h"
#include "settings/strings.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// Opens the settings from the home screen, as a user does.
bool openSettings(ShownRoot& root) {
    // The section can be visible while the navigator is still moving, so its busy flag must fall
    // too before the test starts clicking.
    return root.click(u"settingsAction"_s) &&
           QTest::qWaitFor(
               [&] {
                   return root.shown(u"advancedSection"_s) &&
                          !root.find(u"navigator"_s)->property("busy").toBool();
               },
               3000);
}

// Clicks the header of one named section.
bool expand(ShownRoot& root, const QString& section) {
    // False when the section does not exist, has no header, or is not expanded after the click.
    QQuickItem* s = root.item(section);
    if (!s)
        return false;
    for (QQuickItem* child : s->childItems()) {
        if (child->objectName() != u"sectionHeader")
            continue;
        // Every section's header has the same object name, and root.click() finds items by name,
        // so the header first gets one of its own, such as "facilitySectionHeader". The name
        // stays, so a second expand() of the same section finds no "sectionHeader" and returns
        // false.
        child->setObjectName(section + u"Header"_s);
        const bool clicked = root.click(section + u"Header"_s);
        return clicked && s->property("expanded").toBool();
    }
    return false;
}

} // namespace

// Without configure() the store has no identity, which is what brings up the first-run screen. It
// has its own start button in place of the save button, and no way back.
TEST(SettingsScreen, FirstRunAsksForIdentityAndFacilityOnly) {
    ScreenServices s;
    ShownRoot root(s);
    ASSERT_TRUE(root.ok);
    EXPECT_EQ(root.text(u"screenTitle"_s), u"Set up this device"_s);
    for (const QString& hidden :
         {u"facilitySection"_s, u"soundSection"_s, u"computerSection"_s, u"advancedSection"_s,
          u"historyTile"_s, u"identitySave"_s, u"backAction"_s})
        EXPECT_FALSE(root.shown(hidden)) << hidden.toStdString();
    for (const QString& shown :
         {u"privacyTile"_s, u"startButton"_s, u"choiceNew"_s, u"choiceJoin"_s, u"previewCard"_s})
        EXPECT_TRUE(root.shown(shown)) << shown.toStdString();
    EXPECT_FALSE(root.shown(u"setupCodeField"_s)); // only with the join choice
}

// Goes through a first run twice on one screen: refused for the missing location, then completed
// after filling it, with the name kept from the first attempt.
TEST(SettingsScreen, FirstRunStartWithANewFacilityGoesHome) {
    ScreenServices s;
    ShownRoot root(s);
    ASSERT_TRUE(root.type(u"nameField"_s, u"Ana"_s));
    EXPECT_EQ(root.text(u"previewFrom"_s), u"from Ana"_s);
    EXPECT_EQ(root.text(u"previewLocation"_s), u"Where you are"_s);
    ASSERT_TRUE(root.click(u"startButton"_s));
    // Without a location nothing is saved: the field says why and has the keys.
    auto* location = qobject_cast<QQuickItem*>(root.find(u"locationField"_s));
    ASSERT_NE(location, nullptr);
    // Looked up inside the location field and not from the root, so that it is this field's error
    // and not another's.
    auto* mark = location->findChild<QQuickItem*>(u"fieldError"_s);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mark->isVisible(); }, 2000));
    EXPECT_EQ(mark->property("text").toString(), Strings(false).locationMissing());
    // The focus belongs to the field's inner input, which the field exposes as a property.
    EXPECT_TRUE(location->property("input").value<QQuickItem*>()->hasActiveFocus());
    // The first-run screen is still there, with its choice and its button, so the user can go on
    // from it.
    EXPECT_TRUE(root.shown(u"choiceNew"_s));
    EXPECT_TRUE(root.shown(u"startButton"_s));
    EXPECT_FALSE(s.settings->isConfigured());
    EXPECT_TRUE(s.settings->code().isEmpty());

    ASSERT_TRUE(root.type(u"locationField"_s, u"Room 12"_s));
    // Typing alone takes the mark away, before the next click on the button.
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(root.text(u"previewLocation"_s), u"Room 12"_s);
    ASSERT_TRUE(root.click(u"startButton"_s));
    // The settings action belongs to the home screen, so seeing it means the first run was left.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.shown(u"settingsAction"_s); }, 3000));
    EXPECT_TRUE(s.settings->isConfigured());
}

TEST(SettingsScreen, FirstRunJoinShowsTheCodeErrorUnderTheField) {
    ScreenServices s;
    ShownRoot root(s);
    ASSERT_TRUE(root.type(u"nameField"_s, u"Bo"_s));
    ASSERT_TRUE(root.type(u"locationField"_s, u"Front desk"_s));
    ASSERT_TRUE(root.click(u"choiceJoin"_s));
    ASSERT_TRUE(root.shown(u"setupCodeField"_s));
    // 19 symbols where a code has 20.
    ASSERT_TRUE(root.type(u"setupCodeField"_s, u"35ER-FYBE-PQC9-1TVJ-QK9"_s));
    QTest::keyClick(&root.window, Qt::Key_Return); // Enter does nothing here
    EXPECT_TRUE(root.errorOf(u"setupCodeField"_s).isEmpty());
    ASSERT_TRUE(root.click(u"startButton"_s));
    // No wait is needed: the error is there when the click returns.
    EXPECT_EQ(root.errorOf(u"setupCodeField"_s), Strings(false).facilityCodeBad());
    EXPECT_FALSE(s.settings->facilityKey());

    // Switching to the other choice and back drops the error, as it belonged to the earlier
    // attempt.
    ASSERT_TRUE(root.click(u"choiceNew"_s));
    ASSERT_TRUE(root.click(u"choiceJoin"_s));
    EXPECT_TRUE(root.errorOf(u"setupCodeField"_s).isEmpty());
    // type() replaces the text of the field, so the short code is gone. Lower case is accepted and
    // stored in capitals without hyphens.
    ASSERT_TRUE(root.type(u"setupCodeField"_s, kCodeA.toLower()));
    ASSERT_TRUE(root.click(u"startButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.settings->isConfigured(); }, 2000));
    EXPECT_EQ(s.settings->code(), u"35ERFYBEPQC91TVJQK92"_s);
}

// Follows a change of facility through both dialogs: a bad code keeps the first one open, a good
// one leads to the question, and only a yes changes the store.
TEST(SettingsScreen, JoinDialogKeepsABadCodeAndAsksBeforeJoining) {
    ScreenServices s;
    s.configure();
    // Gives the mesh a peer of the old facility, so that losing it after the join can be seen.
    s.hearPeer(u"00112233aabbccdd"_s);
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    ASSERT_TRUE(expand(root, u"facilitySection"_s));
    ASSERT_TRUE(root.click(u"facilityJoinOther"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000));

    ASSERT_TRUE(root.type(u"joinCodeField"_s, u"7M2K-9QWX-4HZD-0RTP-B8N"_s));
    ASSERT_TRUE(root.click(u"joinSubmit"_s));
    EXPECT_TRUE(root.isOpen(u"joinDialog"_s));
    EXPECT_EQ(root.errorOf(u"joinCodeField"_s), Strings(false).facilityCodeBad());

    // A whole code, submitted with Enter, closes it and asks.
    ASSERT_TRUE(root.type(u"joinCodeField"_s, kCodeB));
    EXPECT_FALSE(root.errorOf(u"joinCodeField"_s).isEmpty()); // stays until the dialog closes
    QTest::keyClick(&root.window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinConfirm"_s); }, 2000));
    EXPECT_FALSE(root.isOpen(u"joinDialog"_s));
    // The question quotes the code in groups of four, as people read it, while the store holds it
    // without hyphens.
    EXPECT_EQ(root.find(u"joinConfirm"_s)->property("body").toString(),
              u"This device will use the code 7M2K-9QWX-4HZD-0RTP-B8NC and will stop hearing "
              "devices that use another."_s);
    ASSERT_TRUE(root.click(u"confirmYes"_s));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return s.settings->code() == u"7M2K9QWX4HZD0RTPB8NC"_s; }, 2000));
    // Devices heard under the old code are dropped with it.
    EXPECT_TRUE(s.mesh->peers().isEmpty());
    EXPECT_EQ(root.text(u"facilityCodeText"_s), kCodeB);
}

// Two ways in which the join dialog changes nothing: entering the code already in use, and saying
// no to the question. The code and the peer must survive both.
TEST(SettingsScreen, JoiningTheCurrentCodeAsksNothingAndCancelKeepsAll) {
    ScreenServices s;
    s.configure();
    s.hearPeer(u"00112233aabbccdd"_s);
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    ASSERT_TRUE(expand(root, u"facilitySection"_s));

    ASSERT_TRUE(root.click(u"facilityJoinOther"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000));
    // Written differently from the stored code but equal to it once case and blanks are evened
    // out, so it counts as the current one.
    ASSERT_TRUE(root.type(u"joinCodeField"_s, u"35er fybe pqc9 1tvj qk92"_s));
    ASSERT_TRUE(root.click(u"joinSubmit"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.isOpen(u"joinDialog"_s); }, 2000));
    // A dialog that must not appear gives nothing to wait for, so a fixed pause gives it time to
    // show up before the check.
    QTest::qWait(300);
    EXPECT_FALSE(root.isOpen(u"joinConfirm"_s));

    // Another code, then cancel at the question.
    ASSERT_TRUE(root.click(u"facilityJoinOther"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000));
    EXPECT_TRUE(root.errorOf(u"joinCodeField"_s).isEmpty()); // a new dialog starts empty
    ASSERT_TRUE(root.type(u"joinCodeField"_s, kCodeB));
    ASSERT_TRUE(root.click(u"joinSubmit"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinConfirm"_s); }, 2000));
    ASSERT_TRUE(root.click(u"confirmNo"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.isOpen(u"joinConfirm"_s); }, 2000));
    EXPECT_EQ(s.settings->code(), u"35ERFYBEPQC91TVJQK92"_s);
    EXPECT_EQ(s.mesh->peers().size(), 1);
}

// After the confirmation the displayed code, the stored code and the QR text must agree; a
// leftover in one of them would hand out a code that is no longer in use.
TEST(SettingsScreen, RenewalShowsANewCodeAtOnce) {
    ScreenServices s;
    s.configure();
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    ASSERT_TRUE(expand(root, u"facilitySection"_s));
    ASSERT_TRUE(root.click(u"facilityRenew"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"renewConfirm"_s); }, 2000));
    ASSERT_TRUE(root.click(u"confirmYes"_s));
    // The new code is not known in advance, so the test waits for the text to differ from the old
    // one and then compares it with the store.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.text(u"facilityCodeText"_s) != kCodeA; }, 2000));
    EXPECT_EQ(root.text(u"facilityCodeText"_s), formatFacilityCode(s.settings->code()));
    // The link carries the code without hyphens, while the text beside it is grouped.
    EXPECT_EQ(root.find(u"facilityQr"_s)->property("text").toString(),
              u"bex41://join/"_s + s.settings->code());
}

// The alarm arrives while the join dialog is open. Its mute button must still receive the click,
// or an alarm could not be silenced until the dialog was closed.
TEST(SettingsScreen, AnAlarmOverAnOpenDialogTakesItsClicks) {
    ScreenServices s;
    s.configure();
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    ASSERT_TRUE(expand(root, u"facilitySection"_s));
    ASSERT_TRUE(root.click(u"facilityJoinOther"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000));

    s.hearAlarm(u"00112233aabbccdd"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.shown(u"muteButton"_s); }, 2000));
    ASSERT_TRUE(root.click(u"muteButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.shown(u"muteButton"_s); }, 2000));
    // Checked in the mesh as well, since the button could also vanish without the alarm being
    // muted.
    EXPECT_TRUE(s.mesh->alarms().first().muted);
}

// The port error shows while typing and disables the network's own save button. The identity's
// button stays usable, but it saves the same form, so the bad port stops that save too.
TEST(SettingsScreen, PortOutsideTheRangeShowsItsErrorAndSavesNothing) {
    ScreenServices s;
    s.configure();
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    ASSERT_TRUE(expand(root, u"advancedSection"_s));
    // Above the range, below it, and no number at all.
    for (const QString& typed : {u"70000"_s, u"0"_s, u"port"_s}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(root.type(u"portField"_s, typed));
        EXPECT_EQ(root.errorOf(u"portField"_s), Strings(false).portBad());
        EXPECT_FALSE(root.item(u"networkSave"_s)->isEnabled());
    }
    // Saving the name meanwhile saves nothing at all, the port error in view.
    ASSERT_TRUE(root.type(u"nameField"_s, u"Cy"_s));
    ASSERT_TRUE(root.click(u"identitySave"_s));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // wrongly started save time to show.
    QTest::qWait(100);
    EXPECT_EQ(s.settings->name(), u"Ana"_s);
    EXPECT_EQ(s.settings->port(), 47474);
    EXPECT_FALSE(root.shown(u"messageBar"_s));

    ASSERT_TRUE(root.type(u"portField"_s, u"47480"_s));
    EXPECT_TRUE(root.errorOf(u"portField"_s).isEmpty());
    ASSERT_TRUE(root.click(u"networkSave"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.settings->port() == 47480; }, 3000));
    // Cy was typed before the refused save and is still in the form, so the button of the network
    // section stores it as well.
    EXPECT_EQ(s.settings->name(), u"Cy"_s); // every field of the screen is saved
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.shown(u"messageBar"_s); }, 3000));
    // One save with a new port makes one transport; the refused attempt before it made none.
    EXPECT_EQ(s.transportsMade, 1);
}

// Choosing a language saves at once and redraws the open screen, with no save button and no
// reopening.
TEST(SettingsScreen, LanguageSwitchRedrawsInSpanish) {
    ScreenServices s;
    s.configure();
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    EXPECT_EQ(root.text(u"screenTitle"_s), u"Settings"_s);
    ASSERT_TRUE(root.click(u"language_es"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.text(u"screenTitle"_s) == u"Ajustes"_s; }, 2000));
    EXPECT_EQ(s.settings->language(), u"es"_s);
    // Both buttons are checked, so that the old choice is seen to be released.
    EXPECT_TRUE(root.item(u"language_es"_s)->property("chosen").toBool());
    EXPECT_FALSE(root.item(u"language_en"_s)->property("chosen").toBool());
}

// What this computer's administrator decides (provision.json) is shown with who decides it, and
// typing or the facility's buttons cannot change it; what is not locked still saves.
TEST(SettingsScreen, LockedSettingsAreShownReadOnlyWithWhoManagesThem) {
    // Four keys are locked and the others left open, so each part of the screen shows a locked and
    // an unlocked setting, or what takes the place of a locked one.
    ScreenServices s;
    s.configure();
    s.settings->setLocked({u"location"_s, u"code"_s, u"port"_s, u"volume"_s});
    ShownRoot root(s);
    ASSERT_TRUE(openSettings(root));
    const QString managed = Strings(false).managedByAdmin();

    // type() succeeds on a locked field too, as it only sends the keys; the text that stays in the
    // field is what shows the lock.
    ASSERT_TRUE(root.type(u"locationField"_s, u"Gym"_s));
    EXPECT_EQ(root.text(u"locationField"_s), u"Room 12"_s);
    ASSERT_TRUE(root.type(u"nameField"_s, u"Cy"_s));
    ASSERT_TRUE(root.click(u"identitySave"_s));
    // A locked location in the same form does not hold back the name.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.settings->name() == u"Cy"_s; }, 3000));
    EXPECT_EQ(s.settings->location(), u"Room 12"_s);

    ASSERT_TRUE(expand(root, u"facilitySection"_s));
    EXPECT_TRUE(root.shown(u"facilityManaged"_s));
    // With the code locked, joining and renewing are not offered at all, and a note stands there
    // instead of disabled buttons.
    EXPECT_FALSE(root.shown(u"facilityJoinOther"_s));
    EXPECT_FALSE(root.shown(u"facilityRenew"_s));
    ASSERT_TRUE(expand(root, u"soundSection"_s));
    EXPECT_FALSE(root.item(u"volumeSlider"_s)->isEnabled());
    EXPECT_TRUE(root.shown(u"volumeManaged"_s));
    // The lock is per setting: the volume is fixed, the choice of sound is not.
    EXPECT_TRUE(root.item(u"soundTile"_s)->isEnabled());
    ASSERT_TRUE(expand(root, u"advancedSection"_s));
    ASSERT_TRUE(root.type(u"portField"_s, u"5000"_s));
    EXPECT_EQ(s.settings->port(), 47474);
    // The typed 5000 never reached the form, so there is nothing to save.
    EXPECT_FALSE(root.item(u"networkSave"_s)->isEnabled());
    for (const QString& field : {u"locationField"_s, u"portField"_s}) {
        // The note has the same object name in each field, so it is looked up within the field.
        QQuickItem* note = root.item(field)->findChild<QQuickItem*>(u"managedNote"_s);
        ASSERT_TRUE(note) << field.toStdString();
        EXPECT_TRUE(note->isVisible()) << field.toStdString();
        EXPECT_EQ(note->property("text").toString(), managed) << field.toStdString();
    }
    // The targets are not among the locked keys, so their note stays hidden although the port in
    // the same section shows one.
    EXPECT_FALSE(
        root.item(u"targetsField"_s)->findChild<QQuickItem*>(u"managedNote"_s)->isVisible());
}
