// SHA-256 throughput against OpenSSL on the same buffer in the same run, and envelope rates.
#include "security/facility_key.h"
#include "security/sha256.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora;

const QByteArray& bigBuffer() {
    static const QByteArray buffer = [] {
        QByteArray data(64 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(64);
        random.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        return data;
    }();
    return buffer;
}

void BM_Sha256Ours(benchmark::State& state) {
    const QByteArray& data = bigBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(sha256(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_Sha256OpenSsl(benchmark::State& state) {
    const QByteArray& data = bigBuffer();
    unsigned char digest[32];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// The fallback for CPUs without SHA extensions, for reference.
void BM_Sha256Portable(benchmark::State& state) {
    const QByteArray& data = bigBuffer();
    for (auto _ : state) {
        Sha256 hash(&detail::sha256CompressPortable);
        hash.update(data);
        benchmark::DoNotOptimize(hash.finish());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

const FacilityKey& benchKey() {
    static const FacilityKey key = *FacilityKey::fromCode(QStringLiteral("7K3M9QXT2VWR8HNP4CZD"));
    return key;
}

const QByteArray kPayload300(300, 'm');

void BM_Seal300(benchmark::State& state) {
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchKey().seal(kPayload300, now));
    state.SetItemsProcessed(state.iterations());
}

void BM_Open300(benchmark::State& state) {
    const QByteArray envelope = benchKey().seal(kPayload300, QDateTime::currentDateTime());
    for (auto _ : state) {
        auto opened = benchKey().open(envelope);
        if (!opened)
            state.SkipWithError("envelope did not open");
        benchmark::DoNotOptimize(opened);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Sha256OpenSsl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha256Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Sha256Portable)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Seal300)->MinTime(1.0);
BENCHMARK(BM_Open300)->MinTime(1.0);

void printSummary(const RateReporter& r) {
    const auto mb = [&r](const char* name) { return r.rate(name) / 1e6; };
    if (r.rate("BM_Sha256Ours") > 0 && r.rate("BM_Sha256OpenSsl") > 0)
        std::printf("\nSHA-256 over 64 MiB: ours %.0f MB/s, OpenSSL %.0f MB/s, ratio %.3f "
                    "(goal >= 0.9)\n",
                    mb("BM_Sha256Ours"), mb("BM_Sha256OpenSsl"),
                    r.rate("BM_Sha256Ours") / r.rate("BM_Sha256OpenSsl"));
    if (r.rate("BM_Sha256Portable") > 0)
        std::printf("SHA-256 portable compression: %.0f MB/s\n", mb("BM_Sha256Portable"));
    if (r.rate("BM_Seal300") > 0 && r.rate("BM_Open300") > 0)
        std::printf("300-byte payload: seal %.0f/s, open %.0f/s\n", r.rate("BM_Seal300"),
                    r.rate("BM_Open300"));
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, printSummary);
}
