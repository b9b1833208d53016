/*
 * Drives RelayContact with a scripted relay and a manual clock, and compares the times it records
 * exactly. watching() wraps a post: the caller still learns whether the relay answered, while the
 * contact notes the answer or the start of a run of failures. runTask finishes a post before the
 * next line reads the times.
 */
#include "health/relay_contact.h"

#include "manual_clock.h"
#include "run_task.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Answers or fails as told, whatever the path.
struct ScriptedRelay {
    bool answers = true;
    // The returned post keeps a pointer to this relay, so the relay must outlive it. The flag is
    // read at each call, so a post already wrapped follows a later change.
    RelayPost post() {
        return
            [this](QString,
                   nlohmann::ordered_json) -> QCoro::Task<std::optional<nlohmann::ordered_json>> {
                if (answers)
                    co_return nlohmann::ordered_json::object();
                co_return std::nullopt;
            };
    }
};

} // namespace

TEST(RelayContact, NotesTheLastAnswerAndTheStartOfFailures) {
    ManualClock clock;
    RelayContact contact(clock);
    ScriptedRelay relay;
    RelayPost post = contact.watching(relay.post());
    EXPECT_FALSE(contact.answeredAt());
    EXPECT_FALSE(contact.failingSince());

    EXPECT_TRUE(runTask(post(QStringLiteral("/v1/register"), {})));
    const QDateTime answered = clock.now();
    EXPECT_EQ(contact.answeredAt(), answered);
    EXPECT_FALSE(contact.failingSince());

    relay.answers = false;
    clock.advance(10s);
    // Failures come 10 s and 60 s after the answer; failingSince must stay at the 10 s mark.
    const QDateTime firstFailure = clock.now();
    EXPECT_FALSE(runTask(post(QStringLiteral("/v1/watch"), {})));
    clock.advance(50s);
    EXPECT_FALSE(runTask(post(QStringLiteral("/v1/watch"), {})));
    // Failures keep the first one's time, and the last answer's.
    EXPECT_EQ(contact.failingSince(), firstFailure);
    EXPECT_EQ(contact.answeredAt(), answered);

    relay.answers = true;
    clock.advance(5s);
    EXPECT_TRUE(runTask(post(QStringLiteral("/v1/watch"), {})));
    EXPECT_FALSE(contact.failingSince());
    EXPECT_EQ(contact.answeredAt(), clock.now());
}

TEST(RelayContact, APostOutlivingTheContactIsStillSafe) {
    ManualClock clock;
    ScriptedRelay relay;
    // Declared outside the block so that it outlives the contact destroyed there.
    RelayPost post;
    {
        RelayContact contact(clock);
        post = contact.watching(relay.post());
    }
    EXPECT_TRUE(runTask(post(QStringLiteral("/v1/register"), {})));
}
