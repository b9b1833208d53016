/*
 * Tests the object behind the facility card: how it shows, copies, judges, joins and renews a
 * facility code. Real settings and a mesh from ScreenServices stand behind it, so a changed code
 * can be followed from the action through the settings to the mesh's list of peers. Joins and
 * renewals end with the codeTaken signal, which Card::finish() waits for.
 */
#include "screen_fixture.h"

#include "security/facility_code.h"
#include "ui/facility_code_actions.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

// Holds a plain pointer to the settings, so declare it after the ScreenServices: it is then
// destroyed first.
struct Card {
    explicit Card(ScreenServices& s) { actions.setSettings(s.settings.get()); }
    // Runs a join or renewal to its end.
    bool finish(const std::function<void()>& start) {
        // The spy listens before the action starts, so a signal sent during start() itself is
        // counted. Waiting without looking at the spy first would then run into the 3 s limit.
        QSignalSpy taken(&actions, &FacilityCodeActions::codeTaken);
        start();
        return !taken.isEmpty() || taken.wait(3000);
    }
    FacilityCodeActions actions;
};

} // namespace

TEST(FacilityCodeActions, WithoutACodeTheCardHasNothingToShow) {
    ScreenServices s;
    Card c(s);
    EXPECT_TRUE(c.actions.code().isEmpty());
    EXPECT_TRUE(c.actions.displayCode().isEmpty());
    EXPECT_TRUE(c.actions.joinLink().isEmpty());
}

TEST(FacilityCodeActions, ShowsTheCodeInDisplayFormAndTheJoinLink) {
    ScreenServices s;
    s.configure();
    Card c(s);
    EXPECT_EQ(c.actions.displayCode(), kCodeA);
    EXPECT_EQ(c.actions.joinLink(), u"bex41://join/35ERFYBEPQC91TVJQK92"_s);
}

TEST(FacilityCodeActions, CopyPutsTheDisplayFormOnTheClipboard) {
    ScreenServices s;
    s.configure();
    Card c(s);
    c.actions.copy();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, kCodeA);
    // 20 characters and the 4 dashes between the five groups.
    EXPECT_EQ(copied.size(), 24);
}

TEST(FacilityCodeActions, JudgesTypedCodes) {
    ScreenServices s;
    s.configure();
    Card c(s);
    // An empty normal form means the text was refused. Case, spaces and dashes do not matter, but
    // one character too few or a trailing full stop does.
    const struct {
        QString typed;
        QString normal;
        bool current;
    } cases[] = {
        {u"35er-fybe-pqc9-1tvj-qk92"_s, u"35ERFYBEPQC91TVJQK92"_s, true},
        {u"35ER FYBE PQC9 ITVJ QK92"_s, u"35ERFYBEPQC91TVJQK92"_s, true}, // I reads as 1
        {kCodeB, u"7M2K9QWX4HZD0RTPB8NC"_s, false},
        {u"35ER-FYBE-PQC9-1TVJ-QK9"_s, u""_s, false},
        {u"35ER-FYBE-PQC9-1TVJ-QK92."_s, u""_s, false},
        {u""_s, u""_s, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        EXPECT_EQ(c.actions.normalize(k.typed), k.normal);
        EXPECT_EQ(c.actions.isCurrent(k.typed), k.current);
    }
    EXPECT_EQ(c.actions.displayOf(u"7m2k9qwx4hzd0rtpb8nc"_s), kCodeB);
}

TEST(FacilityCodeActions, JoiningTakesTheCodeAndForgetsTheOldFacility) {
    ScreenServices s;
    s.configure();
    s.hearPeer(u"00112233aabbccdd"_s);
    ASSERT_EQ(s.mesh->peers().size(), 1);
    Card c(s);
    // Typed in lower case, so the join has to normalise the code before storing it.
    ASSERT_TRUE(c.finish([&] { c.actions.join(kCodeB.toLower()); }));
    EXPECT_EQ(s.settings->code(), u"7M2K9QWX4HZD0RTPB8NC"_s);
    EXPECT_EQ(c.actions.displayCode(), kCodeB);
    EXPECT_TRUE(s.mesh->peers().isEmpty());
}

TEST(FacilityCodeActions, JoiningTheCurrentCodeOrABadOneChangesNothing) {
    for (const QString& typed : {u"35ERFYBEPQC91TVJQK92"_s, u"35ER-FYBE"_s}) {
        SCOPED_TRACE(typed.toStdString());
        ScreenServices s;
        s.configure();
        s.hearPeer(u"00112233aabbccdd"_s);
        Card c(s);
        // Created after configure(), so the change made there is not counted.
        QSignalSpy changed(s.settings.get(), &Settings::changed);
        c.actions.join(typed);
        // Gives a change that should not happen the time to show itself; checking straight after
        // join() could pass too early.
        ScriptedHost::settle();
        EXPECT_EQ(changed.size(), 0);
        EXPECT_EQ(s.settings->code(), u"35ERFYBEPQC91TVJQK92"_s);
        EXPECT_EQ(s.mesh->peers().size(), 1);
    }
}

TEST(FacilityCodeActions, RenewalMovesToAFreshCodeAtOnce) {
    ScreenServices s;
    s.configure();
    s.hearPeer(u"00112233aabbccdd"_s);
    Card c(s);
    const QString link = c.actions.joinLink();
    ASSERT_TRUE(c.finish([&] { c.actions.renew(); }));
    EXPECT_NE(c.actions.joinLink(), link);
    EXPECT_NE(c.actions.displayCode(), kCodeA);
    // The new code must be well formed as well as different from the old one.
    EXPECT_TRUE(normalizeFacilityCode(c.actions.displayCode()).has_value());
    EXPECT_TRUE(s.mesh->peers().isEmpty());
}
