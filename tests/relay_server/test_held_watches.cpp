/*
 * Checks the bookkeeping of held watches with plain numbers for connections and deadlines, so no
 * socket or clock is involved. The first test covers which hold replaces which, the second how due
 * holds are grouped and when the next one ends. Each test fills its own HeldWatches, and its steps
 * build on one another.
 */
#include "held_watches.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using relay::HeldWatches;

const QString kGroup = QStringLiteral("g1");
const QString kOther = QStringLiteral("g2");

TEST(HeldWatches, OneHoldPerDeviceAndPerConnection) {
    HeldWatches holds;
    EXPECT_EQ(holds.hold(1, kGroup, QStringLiteral("a"), 100), std::nullopt);
    EXPECT_EQ(holds.hold(2, kGroup, QStringLiteral("b"), 110), std::nullopt);
    // Device "a" of another group is a different device, so nothing is replaced.
    EXPECT_EQ(holds.hold(3, kOther, QStringLiteral("a"), 120), std::nullopt);
    // The same device again: its older hold comes out.
    EXPECT_EQ(holds.hold(4, kGroup, QStringLiteral("a"), 130), std::optional<quint64>(1));
    EXPECT_EQ(holds.count(), 3);
    EXPECT_EQ(holds.countOf(kGroup), 2);
    // Hold 1 already left when connection 4 took its device over.
    EXPECT_FALSE(holds.drop(1));
    // A connection watching another device gives up its first hold.
    EXPECT_EQ(holds.hold(2, kGroup, QStringLiteral("c"), 140), std::nullopt);
    EXPECT_FALSE(holds.isWatching(kGroup, QStringLiteral("b")));
    EXPECT_TRUE(holds.isWatching(kGroup, QStringLiteral("c")));
    EXPECT_EQ(holds.countOf(kGroup), 2);
}

TEST(HeldWatches, DueHoldsComeByFacilityInDeadlineOrder) {
    HeldWatches holds;
    holds.hold(1, kGroup, QStringLiteral("a"), 100);
    holds.hold(2, kOther, QStringLiteral("a"), 105);
    holds.hold(3, kGroup, QStringLiteral("b"), 110);
    holds.hold(4, kGroup, QStringLiteral("c"), 500);
    // The bound is inclusive: the hold for 110 is due at 110, the one for 500 is not.
    const auto due = holds.due(110);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].first, kGroup);
    EXPECT_EQ(due[0].second, (std::vector<quint64>{1, 3}));
    EXPECT_EQ(due[1].first, kOther);
    EXPECT_EQ(due[1].second, std::vector<quint64>{2});
    // Asking for due holds removes none of them; that takes a drop, after which 500 is next.
    EXPECT_EQ(holds.nextDeadline(), std::optional<qint64>(100));
    for (const auto id : {1, 2, 3})
        EXPECT_TRUE(holds.drop(quint64(id)));
    EXPECT_EQ(holds.nextDeadline(), std::optional<qint64>(500));
    EXPECT_EQ(holds.of(kGroup), std::vector<quint64>{4});
    EXPECT_EQ(holds.countOf(kOther), 0);
}

} // namespace
} // namespace velmora::test
