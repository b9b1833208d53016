// SHA-256 throughput against OpenSSL on the same buffer in the same run, and envelope rates.
#include "security/facility_key.h"
#include "security/sha256.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// OpenSSL reads its CPU capabilities once per process, from this variable when it is set. The
// mask clears the SHA-extension bit, so OpenSSL runs its own code for CPUs without them.
constexpr const char* kMaskVariable = "OPENSSL_ia32cap";
constexpr const char* kMaskOpenSslSha = ":~0x20000000";

bool openSslIsMasked() {
    return std::getenv(kMaskVariable) != nullptr;
}

struct BenchPath {
    const char* name; // benchmarked as BM_Sha256Path/<name>
    detail::Sha256Compress compress;
    // Measured against OpenSSL with its SHA-extension code masked, as the paths for CPUs
    // without the extensions should be.
    bool againstMaskedOpenSsl;
};

std::vector<BenchPath> sha256Paths() {
    using detail::Sha256Path;
    return {
        {"best", detail::sha256BestCompress(), false},
        {"shani", detail::sha256CompressFor(Sha256Path::ShaNi), false},
        {"avx2", detail::sha256CompressFor(Sha256Path::Avx2), true},
        {"ssse3", detail::sha256CompressFor(Sha256Path::Ssse3), true},
        {"portable", detail::sha256CompressFor(Sha256Path::Portable), true},
    };
}

// Rates in bytes per second, and the median over iterations of OpenSSL's time over ours.
struct Paired {
    double ours = 0;
    double openssl = 0;
    double ratio = 0;
};

std::map<std::string, Paired>& pairedResults() {
    static std::map<std::string, Paired> results;
    return results;
}

// Every iteration digests the buffer with OpenSSL and then with the path, so both see the same
// load on a shared machine; the iteration time reported is the path's alone.
void BM_Sha256Path(benchmark::State& state, BenchPath path) {
    if (!path.compress) {
        state.SkipWithError("this CPU cannot run it");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const QByteArray& data = bigBuffer();
    std::vector<double> ratios;
    double oursSeconds = 0;
    double opensslSeconds = 0;
    for (auto _ : state) {
        unsigned char digest[32];
        unsigned int size = 0;
        const Clock::time_point start = Clock::now();
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
        const Clock::time_point middle = Clock::now();
        Sha256 hash(path.compress);
        hash.update(data);
        benchmark::DoNotOptimize(hash.finish());
        const std::chrono::duration<double> openssl = middle - start;
        const std::chrono::duration<double> ours = Clock::now() - middle;
        state.SetIterationTime(ours.count());
        oursSeconds += ours.count();
        opensslSeconds += openssl.count();
        ratios.push_back(openssl.count() / ours.count());
    }
    const double bytes = static_cast<double>(state.iterations()) * data.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    std::sort(ratios.begin(), ratios.end());
    const Paired paired{bytes / oursSeconds, bytes / opensslSeconds, ratios[ratios.size() / 2]};
    state.counters["openssl_bytes_per_second"] = paired.openssl;
    state.counters["ratio"] = paired.ratio;
    pairedResults()[path.name] = paired;
}

// The paths for CPUs without SHA extensions, timed in a second run of this program with
// OpenSSL's SHA code masked. Its own time says nothing; its results go to the summary.
void BM_Sha256PathsInMaskedRun(benchmark::State& state) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kMaskVariable), QString::fromLatin1(kMaskOpenSslSha));
    QString filter;
    for (const BenchPath& path : sha256Paths()) {
        if (path.againstMaskedOpenSsl)
            filter += (filter.isEmpty() ? QString() : QStringLiteral("|")) +
                      QString::fromLatin1(path.name);
    }
    // The masked run reports to a file, as JSON.
    QTemporaryFile report;
    if (!report.open()) {
        state.SkipWithError("no temporary file for the masked run's report");
        return;
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    bool finished = false;
    for (auto _ : state) {
        child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                    {QStringLiteral("--benchmark_filter=^BM_Sha256Path/(%1)/").arg(filter),
                     QStringLiteral("--benchmark_out_format=json"),
                     QStringLiteral("--benchmark_out=") + report.fileName()});
        finished = child.waitForFinished(-1);
    }
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        state.SkipWithError("the run with OpenSSL's SHA code masked failed");
        return;
    }
    QFile written(report.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the masked run left no report");
        return;
    }
    const QJsonArray runs = QJsonDocument::fromJson(written.readAll())
                                .object()
                                .value(QLatin1String("benchmarks"))
                                .toArray();
    for (const auto& value : runs) {
        const QJsonObject run = value.toObject();
        // "BM_Sha256Path/<path>/min_time:..."
        const QString name = run.value(QLatin1String("run_name")).toString();
        const QString path = name.section(QLatin1Char('/'), 1, 1);
        const Paired paired{run.value(QLatin1String("bytes_per_second")).toDouble(),
                            run.value(QLatin1String("openssl_bytes_per_second")).toDouble(),
                            run.value(QLatin1String("ratio")).toDouble()};
        if (name.startsWith(QLatin1String("BM_Sha256Path/")) && paired.ratio > 0)
            pairedResults()[path.toStdString() + " masked"] = paired;
    }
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

BENCHMARK(BM_Seal300)->MinTime(1.0);
BENCHMARK(BM_Open300)->MinTime(1.0);

// This process measures each path against the OpenSSL it has; unless the caller masked that
// OpenSSL already, the paths for CPUs without SHA extensions are measured by the masked run.
void registerSha256Benchmarks() {
    for (const BenchPath& path : sha256Paths()) {
        if (path.againstMaskedOpenSsl && !openSslIsMasked())
            continue;
        benchmark::RegisterBenchmark((std::string("BM_Sha256Path/") + path.name).c_str(),
                                     BM_Sha256Path, path)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(2.0);
    }
    if (!openSslIsMasked()) {
        benchmark::RegisterBenchmark("BM_Sha256PathsInMaskedRun", BM_Sha256PathsInMaskedRun)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

void printSha256Line(const char* label, const char* name, const char* baseline) {
    const auto it = pairedResults().find(name);
    if (it == pairedResults().end())
        return;
    std::printf("  %-12s %4.0f MB/s; %s %4.0f MB/s; ratio %.3f\n", label, it->second.ours / 1e6,
                baseline, it->second.openssl / 1e6, it->second.ratio);
}

void printSummary(const RateReporter& r) {
    if (!pairedResults().empty()) {
        const char* chosen = "?";
        for (const BenchPath& path : sha256Paths()) {
            if (path.compress == detail::sha256BestCompress() && std::string(path.name) != "best")
                chosen = path.name;
        }
        const std::string best = std::string("ours (") + chosen + ")";
        std::printf("\nSHA-256 over 64 MiB, each iteration timed against OpenSSL's (median ratio; "
                    "goal for ours >= 0.9):\n");
        printSha256Line(best.c_str(), "best", openSslIsMasked() ? "OpenSSL, masked," : "OpenSSL");
        for (const BenchPath& path : sha256Paths()) {
            if (std::string(path.name) == "best")
                continue;
            if (!path.compress)
                std::printf("  %-12s not on this CPU\n", path.name);
            else if (path.againstMaskedOpenSsl && !openSslIsMasked())
                printSha256Line(path.name, (std::string(path.name) + " masked").c_str(),
                                "OpenSSL, SHA-NI masked,");
            else
                printSha256Line(path.name, path.name,
                                openSslIsMasked() ? "OpenSSL, masked," : "OpenSSL");
        }
    }
    if (r.rate("BM_Seal300") > 0 && r.rate("BM_Open300") > 0)
        std::printf("300-byte payload: seal %.0f/s, open %.0f/s\n", r.rate("BM_Seal300"),
                    r.rate("BM_Open300"));
}

} // namespace

int main(int argc, char** argv) {
    registerSha256Benchmarks();
    return runBenchmarks(argc, argv, printSummary);
}
