/*
 * Tests the rules that turn a HealthInputs snapshot into a list of eight checks, and the choice of
 * the worst among them. The table test starts each row from healthy(), applies one small change,
 * and expects the named check to react while the unrelated ones stay ok. The remaining tests cover
 * the port details, the ranking by worstCheck and the names used on the console. Time enters only
 * as the fixed kNow, so nothing here waits or reads a clock.
 */
#include "health/health_check.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// With a fixed present, ages are exact to the second, which the rows at 119 s and 120 s depend on.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

QDateTime ago(int seconds) {
    return kNow.addSecs(-seconds);
}

// A computer with nothing wrong: bound, on a network, a peer heard a second ago.
HealthInputs healthy() {
    // portHolder, clockWarning and relayFailingSince are not set, so their defaults must also mean
    // that nothing is wrong; otherwise the first table row fails.
    HealthInputs in;
    in.port = 47474;
    in.portBound = true;
    in.upNetworks = 1;
    in.lastPeerHeard = ago(1);
    in.sound = SoundOutputLevel{true, 0.5, false};
    in.soundFile = SoundFileState::ok;
    in.relayNamed = true;
    in.relayAnsweredAt = ago(5);
    in.autostart = true;
    return in;
}

struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they work on
    // the inputs passed in.
    void (*change)(HealthInputs&);
    HealthId id;
    HealthState state;
    // Rows that leave this out still assert it: their check must report no cause.
    HealthCause cause = HealthCause::none;
};

// Several rows come in pairs around a limit. A peer heard 119 s ago still counts and one heard 120
// s ago does not, so the limit itself is already too old; a failing relay turns to warning at the
// same 120 s.
const Case kCases[] = {
    {"healthy port", [](HealthInputs&) {}, HealthId::port, HealthState::ok},
    {"port not bound", [](HealthInputs& in) { in.portBound = false; }, HealthId::port,
     HealthState::fault},
    {"port held by a named program",
     [](HealthInputs& in) {
         in.portBound = false;
         in.portHolder = QStringLiteral("nc");
     },
     HealthId::port, HealthState::fault, HealthCause::portHolder},
    {"a holder is not asked about while bound",
     [](HealthInputs& in) { in.portHolder = QStringLiteral("nc"); }, HealthId::port,
     HealthState::ok},
    {"loopback only", [](HealthInputs& in) { in.upNetworks = 0; }, HealthId::network,
     HealthState::fault},
    {"peer heard 119 s ago", [](HealthInputs& in) { in.lastPeerHeard = ago(119); }, HealthId::heard,
     HealthState::ok},
    {"peer heard 120 s ago, relay silent",
     [](HealthInputs& in) {
         // Both sources have to go quiet: healthy() has a relay answer 5 s old, which alone would
         // keep this check ok, as the next row shows.
         in.lastPeerHeard = ago(120);
         in.relayAnsweredAt.reset();
     },
     HealthId::heard, HealthState::warning},
    {"nobody heard but the relay answers", [](HealthInputs& in) { in.lastPeerHeard.reset(); },
     HealthId::heard, HealthState::ok},
    {"an answer of a relay the build does not name counts for nothing",
     [](HealthInputs& in) {
         // relayAnsweredAt stays at 5 s ago, so the warning proves that relayNamed is looked at
         // before the answer is counted.
         in.lastPeerHeard.reset();
         in.relayNamed = false;
     },
     HealthId::heard, HealthState::warning},
    {"no speaker on this host", [](HealthInputs& in) { in.sound.reset(); }, HealthId::sound,
     HealthState::none},
    {"no output device", [](HealthInputs& in) { in.sound->present = false; }, HealthId::sound,
     HealthState::fault, HealthCause::missing},
    {"muted", [](HealthInputs& in) { in.sound->muted = true; }, HealthId::sound,
     HealthState::warning, HealthCause::muted},
    {"muted at zero says muted",
     [](HealthInputs& in) {
         // Both causes hold at once here, which fixes their order: muted is reported before
         // zeroVolume.
         in.sound->muted = true;
         in.sound->volume = 0.0;
     },
     HealthId::sound, HealthState::warning, HealthCause::muted},
    {"at zero", [](HealthInputs& in) { in.sound->volume = 0.0; }, HealthId::sound,
     HealthState::warning, HealthCause::zeroVolume},
    {"quiet but above zero", [](HealthInputs& in) { in.sound->volume = 0.01; }, HealthId::sound,
     HealthState::ok},
    {"sound file missing", [](HealthInputs& in) { in.soundFile = SoundFileState::missing; },
     HealthId::soundFile, HealthState::fault, HealthCause::missing},
    {"sound file cut short", [](HealthInputs& in) { in.soundFile = SoundFileState::wrongLength; },
     HealthId::soundFile, HealthState::fault, HealthCause::wrongLength},
    {"no relay in this build", [](HealthInputs& in) { in.relayNamed = false; }, HealthId::relay,
     HealthState::none},
    {"relay failing for 119 s", [](HealthInputs& in) { in.relayFailingSince = ago(119); },
     HealthId::relay, HealthState::ok},
    {"relay failing for 120 s", [](HealthInputs& in) { in.relayFailingSince = ago(120); },
     HealthId::relay, HealthState::warning},
    {"clock warning", [](HealthInputs& in) { in.clockWarning = true; }, HealthId::clock,
     HealthState::warning},
    {"autostart off", [](HealthInputs& in) { in.autostart = false; }, HealthId::autostart,
     HealthState::warning},
    {"started by the system", [](HealthInputs& in) { in.autostart.reset(); }, HealthId::autostart,
     HealthState::none},
};

} // namespace

TEST(HealthRules, EachInputGivesItsCheckItsStateAndLeavesTheOthersOk) {
    for (const Case& c : kCases) {
        HealthInputs in = healthy();
        c.change(in);
        const QList<HealthCheck> checks = evaluateHealth(in, kNow);
        // An assertion that ends the test, since the loop below takes the position in the list as
        // the expected id.
        ASSERT_EQ(checks.size(), 8) << c.name;
        for (int i = 0; i < checks.size(); ++i) {
            const HealthCheck& check = checks[i];
            EXPECT_EQ(int(check.id), i) << c.name; // always in the same order
            // The heard and relay checks share the relay inputs, so a row aimed at one may rightly
            // move the other. With relayAnsweredAt reset, for example, the relay check is left
            // unjudged. For all other pairs a change must not spill over.
            if (check.id == c.id) {
                EXPECT_EQ(check.state, c.state) << c.name;
                EXPECT_EQ(check.cause, c.cause) << c.name;
            } else if (!(c.id == HealthId::heard && check.id == HealthId::relay) &&
                       !(c.id == HealthId::relay && check.id == HealthId::heard)) {
                EXPECT_EQ(check.state, HealthState::ok) << c.name << " " << healthIdName(check.id);
            }
        }
    }
}

TEST(HealthRules, ThePortCheckNamesItsPortAndHolder) {
    HealthInputs in = healthy();
    in.portBound = false;
    in.portHolder = QStringLiteral("nc");
    // The port check comes first in the list. It is copied out because the list is a temporary
    // that ends with this statement.
    const HealthCheck port = evaluateHealth(in, kNow).front();
    EXPECT_EQ(port.port, 47474);
    EXPECT_EQ(port.holder, QStringLiteral("nc"));
}

TEST(HealthRules, TheWorstIsTheFirstOfTheWorstState) {
    HealthInputs in = healthy();
    EXPECT_FALSE(worstCheck(evaluateHealth(in, kNow)));
    // Autostart comes last in the list and clock just before it, so with two warnings the clock
    // wins by position. Then two faults are added: soundFile at index 4 and network at index 1.
    // Both outrank the warnings, and network wins as the earlier one.
    in.autostart = false;   // warning, last
    in.clockWarning = true; // warning, before it
    EXPECT_EQ(worstCheck(evaluateHealth(in, kNow))->id, HealthId::clock);
    in.soundFile = SoundFileState::missing; // a fault beats both
    in.upNetworks = 0;                      // and the earlier fault wins
    EXPECT_EQ(worstCheck(evaluateHealth(in, kNow))->id, HealthId::network);
    // Checks that do not apply are never the worst.
    HealthInputs headless = healthy();
    // These three changes give sound, autostart and relay the state none. The result must stay
    // empty, just as for a computer where all is ok.
    headless.sound.reset();
    headless.autostart.reset();
    headless.relayNamed = false;
    EXPECT_FALSE(worstCheck(evaluateHealth(headless, kNow)));
}

TEST(HealthRules, NamesOnTheConsole) {
    const char* ids[] = {"port",      "network", "heard", "sound",
                         "soundFile", "relay",   "clock", "autostart"};
    // The cast ties each name to its enum value, so reordering HealthId fails here even if the
    // names are unchanged.
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(healthIdName(HealthId(i)), ids[i]);
    EXPECT_STREQ(healthStateName(HealthState::none), "none");
    EXPECT_STREQ(healthStateName(HealthState::ok), "ok");
    EXPECT_STREQ(healthStateName(HealthState::warning), "warning");
    EXPECT_STREQ(healthStateName(HealthState::fault), "fault");
}
