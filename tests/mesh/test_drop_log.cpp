/*
 * Checks that dropped datagrams are logged without flooding the log and that each gets the right
 * reason. A class warns at its first drop, then only counts until a minute has passed, and the
 * next drop logs the sum. The warnings are caught by a process-wide Qt message handler, and a
 * manual clock moves the minute. The last test covers the step before, where openMeshDatagram
 * reports why it refused a datagram.
 */
#include "mesh/datagram_intake.h"
#include "mesh/mesh_log.h"

#include "manual_clock.h"
#include "mesh_fixture.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Every warning of velmora.mesh while it lives.
class MeshWarnings {
public:
    MeshWarnings() {
        // The handler is a plain function pointer without an object, so the list is static and has
        // to be emptied for each test. Two instances alive at once would share it.
        _seen.clear();
        _previous = qInstallMessageHandler(&MeshWarnings::_keep);
    }
    ~MeshWarnings() { qInstallMessageHandler(_previous); }
    const QStringList& lines() const { return _seen; }

private:
    static void _keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Other messages are swallowed while the handler is installed; they are not passed on to
        // the previous one.
        if (type == QtWarningMsg && QByteArrayView(context.category) == "velmora.mesh")
            _seen.append(text);
    }
    static inline QStringList _seen;
    QtMessageHandler _previous = nullptr;
};

TEST(DropLog, ABurstOfOneClassWarnsOnceAMinuteWithItsCount) {
    MeshWarnings warnings;
    ManualClock clock;
    DropLog drops;
    for (int i = 0; i < 50; ++i)
        drops.dropped(DroppedDatagram::tooLarge, clock.now());
    // Still inside the minute that began with the first drop, so the next ten are only counted.
    clock.advance(59s);
    for (int i = 0; i < 10; ++i)
        drops.dropped(DroppedDatagram::tooLarge, clock.now());
    EXPECT_EQ(warnings.lines(), QStringList{QStringLiteral("dropped 1 datagram(s): too large")});

    clock.advance(1s);
    // This drop falls at exactly 60 s and is counted too: 49 left from the burst, 10 at 59 s and
    // this one make 60.
    drops.dropped(DroppedDatagram::tooLarge, clock.now());
    EXPECT_EQ(warnings.lines(), (QStringList{QStringLiteral("dropped 1 datagram(s): too large"),
                                             QStringLiteral("dropped 60 datagram(s): too large")}));
}

TEST(DropLog, EachClassHasItsOwnMinute) {
    MeshWarnings warnings;
    ManualClock clock;
    DropLog drops;
    drops.dropped(DroppedDatagram::unopened, clock.now());
    drops.dropped(DroppedDatagram::stale, clock.now());
    // The second unopened datagram of the minute adds no line, although a stale one was logged in
    // between.
    drops.dropped(DroppedDatagram::unopened, clock.now());
    EXPECT_EQ(
        warnings.lines(),
        (QStringList{QStringLiteral("dropped 1 datagram(s): not an envelope of this facility"),
                     QStringLiteral("dropped 1 datagram(s): too old or too new")}));
}

struct IntakeCase {
    const char* name;
    QByteArray datagram;
    DroppedDatagram expected;
};

TEST(DropLog, TheIntakeNamesWhyADatagramIsDropped) {
    const FacilityKey key = keyOf(QStringLiteral("7K3MQ9X2HB4TD8RW6PZN"));
    const FacilityKey other = keyOf(QStringLiteral("Q9X2HB4TD8RW6PZN7K3M"));
    const QDateTime now = ManualClock().now();
    // The cases follow the order of the checks: one byte over the size limit, bytes that are no
    // envelope, a proper envelope sealed with another key, and one that opens but holds no
    // message.
    const IntakeCase cases[] = {
        {.name = "too large",
         .datagram = QByteArray(kLargestMeshDatagram + 1, 'x'),
         .expected = DroppedDatagram::tooLarge},
        {.name = "junk", .datagram = "hello", .expected = DroppedDatagram::unopened},
        {.name = "another facility",
         .datagram = other.seal("{}", now),
         .expected = DroppedDatagram::unopened},
        {.name = "not a message",
         .datagram = key.seal("not json", now),
         .expected = DroppedDatagram::undecodable},
    };
    for (const IntakeCase& c : cases) {
        DroppedDatagram why{};
        EXPECT_FALSE(openMeshDatagram(key, c.datagram, &why)) << c.name;
        EXPECT_EQ(why, c.expected) << c.name;
    }
}

} // namespace
