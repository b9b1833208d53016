#include "health/health_check.h"
#include "health/relay_contact.h"

#include "manual_clock.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QUrl>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

HealthState relayState(const RelayContact& contact, const QDateTime& now) {
    HealthInputs in;
    in.relayNamed = true;
    in.relayAnsweredAt = contact.answeredAt();
    in.relayFailingSince = contact.failingSince();
    return evaluateHealth(in, now)[int(HealthId::relay)].state;
}

} // namespace

// Real HTTPS posts to a loopback port where nothing listens: each fails at once, and two
// minutes of failures make the relay check a warning.
TEST(HealthRelay, AnUnreachableRelayWarnsAfterTwoMinutesOfFailures) {
    ManualClock clock;
    RelayContact contact(clock);
    const RelayPost post = contact.watching(relayPostTo(
        QUrl(QStringLiteral("https://127.0.0.1:9/")), QSslConfiguration::defaultConfiguration()));
    auto fails = [&] { return !runTask(post(QStringLiteral("/v1/watch"), {})).has_value(); };

    ASSERT_TRUE(fails());
    EXPECT_EQ(relayState(contact, clock.now()), HealthState::ok);
    clock.advance(119s);
    ASSERT_TRUE(fails());
    EXPECT_EQ(relayState(contact, clock.now()), HealthState::ok);
    clock.advance(1s);
    ASSERT_TRUE(fails());
    EXPECT_EQ(relayState(contact, clock.now()), HealthState::warning);
}
