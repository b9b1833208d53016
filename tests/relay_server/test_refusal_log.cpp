/*
 * Checks how RefusalLog thins out repeated refusals, by feeding it one sequence of notes with
 * made-up times and collecting the lines it writes. The steps share one log, so their order
 * matters.
 */
#include "refusal_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::test {
namespace {

TEST(RefusalLog, OneLinePerAddressInTenSecondsCountingThoseLeftOut) {
    std::vector<QString> lines;
    relay::RefusalLog log([&](const QString& line) { lines.push_back(line); });
    const QHostAddress a(QStringLiteral("192.0.2.1"));
    const QHostAddress b(QStringLiteral("192.0.2.2"));
    struct Step {
        const QHostAddress& from;
        qint64 atMs;
        bool written;
        const char* line;
    };
    // Address a writes at 0, which silences it at 10 and 9,999. At 10,000 it may write again and
    // reports those 2; by 20,000 none were left out, so the suffix is gone. Address b has its own
    // count.
    const Step steps[] = {
        {a, 0, true, "192.0.2.1: 400 x"},
        {a, 10, false, ""},
        {b, 20, true, "192.0.2.2: 400 x"},
        {a, 9'999, false, ""},
        {a, 10'000, true, "192.0.2.1: 400 x (and 2 more refused before)"},
        {a, 20'000, true, "192.0.2.1: 400 x"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.atMs);
        const auto before = lines.size();
        log.note(step.from, QStringLiteral("400 x"), step.atMs);
        ASSERT_EQ(lines.size() - before, step.written ? 1u : 0u);
        if (step.written) {
            EXPECT_EQ(lines.back(), QString::fromLatin1(step.line));
        }
    }
}

} // namespace
} // namespace velmora::test
