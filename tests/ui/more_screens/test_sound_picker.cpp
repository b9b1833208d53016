/*
 * Checks the sound picker at two levels: the view alone, for the groups and translated names it
 * hands out, and the whole screen, for what taps save, play and draw. A tap on a row chooses a
 * sound and plays it, while a tap on its toggle plays or stops it and leaves the choice alone. The
 * preview's id, the icon and the calls recorded by the host need not change at the same moment, so
 * the tests wait for each where it may lag. Preview time runs on a clock that the tests advance by
 * hand.
 */
#include "more_fixture.h"

#include "sounds/alarm_sound.h"
#include "ui/sound_picker_view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <chrono>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString markOf(MoreScreens& app, const QString& id) {
    return app.text(u"soundMark_"_s + id);
}
QString iconOf(MoreScreens& app, const QString& id) {
    return app.text(u"soundToggle_"_s + id);
}
// A running total since the app was built, not since the last tap: a second preview is seen as the
// count going from 1 to 2.
int hostCalls(MoreScreens& app, const std::string& method) {
    const auto methods = app.host.methods();
    return static_cast<int>(std::count(methods.begin(), methods.end(), method));
}
// Waits up to 3 s of real time, because a preview need not have started when the click returns.
bool playingBecomes(MoreScreens& app, const QString& id) {
    return QTest::qWaitFor([&] { return app.device.preview->playingId() == id; }, 3000);
}

} // namespace

TEST(SoundPickerView, EverySoundOnceUnderItsMoodInTableOrder) {
    // Whole lists are compared, so a sound that is missing, repeated, moved to another mood or out
    // of order fails: 6 + 6 + 8 = 20 ids in all.
    const QStringList expected[] = {
        {u"yelp"_s, u"wail"_s, u"hilo"_s, u"beeps"_s, u"klaxon"_s, u"rising"_s},
        {u"pulse"_s, u"triple"_s, u"dingdong"_s, u"chime3"_s, u"sonar"_s, u"twobell"_s},
        {u"softchimes"_s, u"marimba"_s, u"musicbox"_s, u"kalimba"_s, u"toll"_s, u"harp"_s,
         u"windchimes"_s, u"swell"_s},
    };
    const SoundMood moods[] = {SoundMood::urgent, SoundMood::steady, SoundMood::calm};
    for (const bool spanish : {false, true}) {
        SoundPickerView view;
        view.setStrings(Strings(spanish));
        const QVariantList groups = view.groups();
        ASSERT_EQ(groups.size(), 3);
        for (int g = 0; g < 3; ++g) {
            const QVariantMap group = groups.at(g).toMap();
            EXPECT_EQ(group.value(u"label"_s).toString(), Strings(spanish).moodLabel(moods[g]));
            EXPECT_EQ(group.value(u"blurb"_s).toString(), Strings(spanish).moodBlurb(moods[g]));
            QStringList ids;
            for (const QVariant& sound : group.value(u"sounds"_s).toList()) {
                const QVariantMap s = sound.toMap();
                ids << s.value(u"id"_s).toString();
                EXPECT_EQ(s.value(u"name"_s).toString(),
                          Strings(spanish).soundName(soundById(ids.last())));
            }
            EXPECT_EQ(ids, expected[g]);
        }
    }
}

TEST(SoundPickerScreen, TappingARowSavesTheChoiceRendersItsFileAndPlaysIt) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openSoundPicker());
    const QString wav = QDir(app.device.dir.path()).filePath(u"sound_v2_klaxon.wav"_s);
    // The file has to be absent before the tap; otherwise finding it later would not prove that
    // the tap rendered it.
    ASSERT_FALSE(QFile::exists(wav));
    // "triple" is the choice a fresh device starts with, so the tap below has a mark to move away
    // from it.
    EXPECT_EQ(markOf(app, u"triple"_s), u"radio_button_checked"_s);

    ASSERT_TRUE(app.click(u"soundRow_klaxon"_s));
    ASSERT_TRUE(playingBecomes(app, u"klaxon"_s));
    EXPECT_EQ(app.device.settings->soundId(), u"klaxon"_s);
    EXPECT_TRUE(QFile::exists(wav));
    EXPECT_EQ(markOf(app, u"klaxon"_s), u"radio_button_checked"_s);
    EXPECT_EQ(markOf(app, u"triple"_s), u"radio_button_unchecked"_s);
    EXPECT_EQ(iconOf(app, u"klaxon"_s), u"stop_circle"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostCalls(app, "previewStart") == 1; }, 2000));

    // The sound already chosen, tapped again: saved again and heard again.
    QSignalSpy saved(app.device.settings.get(), &Settings::changed);
    ASSERT_TRUE(app.click(u"soundRow_klaxon"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostCalls(app, "previewStart") == 2; }, 2000));
    EXPECT_EQ(app.device.settings->soundId(), u"klaxon"_s);
}

TEST(SoundPickerScreen, PlayButtonPlaysWithoutChoosingAndANewPreviewReplacesTheOld) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openSoundPicker());

    ASSERT_TRUE(app.click(u"soundToggle_hilo"_s));
    ASSERT_TRUE(playingBecomes(app, u"hilo"_s));
    // The toggle has started "hilo", but both the saved id and the marks still point at "triple".
    EXPECT_EQ(app.device.settings->soundId(), u"triple"_s);
    EXPECT_EQ(markOf(app, u"hilo"_s), u"radio_button_unchecked"_s);
    EXPECT_EQ(markOf(app, u"triple"_s), u"radio_button_checked"_s);
    EXPECT_EQ(iconOf(app, u"hilo"_s), u"stop_circle"_s);

    ASSERT_TRUE(app.click(u"soundToggle_harp"_s));
    ASSERT_TRUE(playingBecomes(app, u"harp"_s));
    EXPECT_EQ(iconOf(app, u"harp"_s), u"stop_circle"_s);
    EXPECT_EQ(iconOf(app, u"hilo"_s), u"play_circle_outline"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hostCalls(app, "previewStart") == 2; }, 2000));
    // Has to come before the clock is advanced: time that passes before the timer is set would not
    // count towards it, and the check on the length would prove nothing.
    ScriptedHost::settle();                      // the second preview's timer is set
    EXPECT_EQ(hostCalls(app, "previewStop"), 0); // replaced, not stopped

    // The first preview's timer is gone: only the second one's length counts.
    app.device.clock.advance(
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max<std::chrono::microseconds>(soundById(u"harp"_s).length(), 3s)) -
        1ms);
    // The clock stands 1 ms before the end of "harp", whose preview lasts its own length or 3 s,
    // whichever is longer. The cast drops part milliseconds, so a length of 4,000,600 µs would
    // give 4000 - 1 = 3999 ms, still short of the end.
    EXPECT_EQ(app.device.preview->playingId(), u"harp"_s);

    // Its stop button silences it.
    ASSERT_TRUE(app.click(u"soundToggle_harp"_s));
    EXPECT_EQ(app.device.preview->playingId(), QString());
    EXPECT_EQ(iconOf(app, u"harp"_s), u"play_circle_outline"_s);
    // The id empties at once, but the host may hear of the stop later, so only this check waits.
    // The count is 1 because replacing "hilo" added none.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostCalls(app, "previewStop") == 1; }, 2000));
}

TEST(SoundPickerScreen, APreviewThatEndsByItselfTurnsItsIconBack) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openSoundPicker());
    ASSERT_TRUE(app.click(u"soundToggle_beeps"_s));
    ASSERT_TRUE(playingBecomes(app, u"beeps"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hostCalls(app, "previewStart") == 1; }, 2000));
    ScriptedHost::settle();
    // Two steps pin the end exactly: at 2999 ms the preview still plays, and at 3000 ms it is
    // over.
    app.device.clock.advance(3s - 1ms);
    EXPECT_EQ(app.device.preview->playingId(), u"beeps"_s);
    app.device.clock.advance(1ms); // "beeps" is shorter: a 3 s preview
    EXPECT_EQ(app.device.preview->playingId(), QString());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return iconOf(app, u"beeps"_s) == u"play_circle_outline"; }, 1000));
}

TEST(SoundPickerScreen, LeavingSilencesThePreviewAndSettingsShowTheChoice) {
    MoreScreens app;
    ASSERT_TRUE(app.ok);
    ASSERT_TRUE(app.openSoundPicker());
    ASSERT_TRUE(app.click(u"soundRow_marimba"_s));
    ASSERT_TRUE(playingBecomes(app, u"marimba"_s));

    ASSERT_TRUE(app.click(u"soundPickerBack"_s));
    // Waits for both the silence and the end of the screen change, so that the depth read below is
    // not taken halfway through.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.device.preview->playingId().isEmpty() && app.settled(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostCalls(app, "previewStop") == 1; }, 2000));
    EXPECT_EQ(app.depth(), 2); // back on the settings screen
    EXPECT_EQ(app.device.settings->soundId(), u"marimba"_s);
    auto* form = app.find(u"soundSection"_s);
    ASSERT_NE(form, nullptr);
    // The settings screen was built before the choice was made, so its summary has to have
    // followed the change to name "marimba".
    EXPECT_TRUE(form->property("summary").toString().contains(
        Strings().soundName(soundById(u"marimba"_s))));
}
