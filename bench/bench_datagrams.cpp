// Reading waiting datagrams: the batched Linux socket next to Qt's socket, the same 300-byte
// datagrams over loopback in the same run. Sockets only in a network namespace of its own
// (tests/support/in_netns.sh).
#include "mesh/linux_datagram_socket.h"
#include "mesh/qt_datagram_socket.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

namespace {

using namespace velmora;

constexpr quint16 kPort = 47480;
constexpr int kWaiting = 16; // datagrams that arrive between two wake-ups

template <typename Socket> void BM_ReadWaiting(benchmark::State& state) {
    std::unique_ptr<Socket> socket = Socket::bind(kPort);
    QUdpSocket sender;
    if (!socket || !sender.bind(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    const QByteArray datagram(300, 'h');
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kWaiting; ++i)
            sender.writeDatagram(datagram, QHostAddress::LocalHost, kPort);
        state.ResumeTiming();
        int read = 0;
        while (read < kWaiting)
            socket->receiveWaiting([&](QByteArrayView d, const QHostAddress&) {
                benchmark::DoNotOptimize(d.data());
                ++read;
                return true;
            });
    }
    state.SetItemsProcessed(state.iterations() * kWaiting);
}

BENCHMARK_TEMPLATE(BM_ReadWaiting, QtDatagramSocket)->Name("BM_ReadQt");
BENCHMARK_TEMPLATE(BM_ReadWaiting, LinuxDatagramSocket)->Name("BM_ReadBatched");

// A new network namespace has just the loopback interface, so any other one means the program runs
// in a shared network. An empty list passes too.
bool onlyLoopback() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::all_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
        return i.flags().testFlag(QNetworkInterface::IsLoopBack);
    });
}

void printSummary(const RateReporter& r) {
    const double qt = r.rate("BM_ReadQt");
    const double batched = r.rate("BM_ReadBatched");
    if (qt <= 0 || batched <= 0)
        return;
    // The ratio is one of times, so the rates are divided the other way round: Qt at 500,000/s (2
    // us) and batched at 1,000,000/s (1 us) give 0.50, and below 1 the batched socket is faster.
    std::printf("\nreading %d waiting datagrams: batched %.2f us each, Qt's socket %.2f us each, "
                "ratio batched / Qt %.2f\n",
                kWaiting, 1e6 / batched, 1e6 / qt, qt / batched);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!onlyLoopback()) {
        std::fprintf(stderr, "bench_datagrams: run me in a network namespace of my own "
                             "(tests/support/in_netns.sh)\n");
        return 2;
    }
    return runBenchmarks(argc, argv, printSummary);
}
