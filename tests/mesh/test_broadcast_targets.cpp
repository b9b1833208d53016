#include "mesh/broadcast_targets.h"

#include "run_task.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct TargetCase {
    const char* address;
    const char* target; // nullptr: no target
};

const TargetCase kTargetCases[] = {
    {"192.168.7.23", "192.168.7.255"},
    {"172.16.40.2", "172.16.40.255"}, // a /16 network still gets a /24 broadcast
    {"10.0.0.1", "10.0.0.255"},
    {"198.18.0.255", "198.18.0.255"},
    {"127.0.0.1", nullptr},
    {"169.254.3.4", nullptr},
    {"fe80::1", nullptr},
    {"2001:db8::7", nullptr},
    {"::ffff:192.168.1.2", nullptr},
    {"", nullptr},
    {"1.2.3", nullptr},
};

TEST(BroadcastTargets, OneSlash24BroadcastPerUsableAddress) {
    for (const TargetCase& c : kTargetCases) {
        const auto target = broadcastTargetOf(QString::fromLatin1(c.address));
        if (c.target)
            EXPECT_EQ(target, QString::fromLatin1(c.target)) << c.address;
        else
            EXPECT_FALSE(target.has_value()) << c.address;
    }
}

TEST(BroadcastTargets, LimitedBroadcastFirstEachTargetOnce) {
    const QStringList targets =
        broadcastTargets({QStringLiteral("192.168.7.23"), QStringLiteral("fe80::1"),
                          QStringLiteral("192.168.7.40"), QStringLiteral("10.1.2.3")});
    EXPECT_EQ(targets,
              QStringList({QStringLiteral("255.255.255.255"), QStringLiteral("192.168.7.255"),
                           QStringLiteral("10.1.2.255")}));
    EXPECT_EQ(broadcastTargets({}), QStringList{QStringLiteral("255.255.255.255")});
}

TEST(BroadcastTargets, ExtraTargetsKeepOnlyIpv4InOrder) {
    // An IPv6 literal is no target; a name gives its IPv4 addresses; a failed lookup gives none.
    // The name comes from tests/support/test_hosts, which in_netns.sh puts in /etc/hosts.
    const QList<QHostAddress> resolved = runTask(
        resolveTargets({QStringLiteral("10.0.0.9"), QStringLiteral("::1"),
                        QStringLiteral("extra-target.velmora.test"),
                        QStringLiteral("no-such-host.invalid"), QStringLiteral("10.0.0.9")}));
    EXPECT_EQ(resolved, QList<QHostAddress>({QHostAddress(QStringLiteral("10.0.0.9")),
                                             QHostAddress(QStringLiteral("198.18.0.77")),
                                             QHostAddress(QStringLiteral("10.0.0.9"))}));
}

// Holds where loopback is the sole interface with an IPv4 address; on an ordinary network the list
// would be longer.
TEST(BroadcastTargets, TheNamespaceHasNoInterfaceToBroadcastOn) {
    // Loopback is never a broadcast network, so a test namespace lists nothing.
    EXPECT_TRUE(broadcastTargets(localIpv4Addresses()) ==
                QStringList{QStringLiteral("255.255.255.255")});
}

} // namespace
