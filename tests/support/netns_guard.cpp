/*
 * Ends the whole process with status 2 before the first test if the machine shows a network
 * interface other than loopback.
 */
#include <gtest/gtest.h>

#include <QNetworkInterface>

#include <cstdio>
#include <cstdlib>

namespace {

// Refuses to run socket tests anywhere but in a namespace that has loopback alone.
class NetnsGuard : public ::testing::Environment {
public:
    void SetUp() override {
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
                std::fprintf(stderr,
                             "refusing to run: interface %s is not loopback; run this test "
                             "through tests/support/in_netns.sh\n",
                             qPrintable(interface.name()));
                std::exit(2);
            }
        }
    }
};

// Registered during static initialization, before main() starts the tests. GoogleTest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const kGuard = ::testing::AddGlobalTestEnvironment(new NetnsGuard);

} // namespace
