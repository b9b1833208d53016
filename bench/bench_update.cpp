// SHA-256 of a 100 MiB update archive in the download's worker, next to OpenSSL reading and
// hashing the same file in the same run.
#include "update/download.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Hashes one temporary file of pseudo-random bytes in two ways and prints how their speeds
// compare. Both cases take the path from archivePath() before their timed loop, so creating the
// file is not measured. Each reports bytes per second for the same size, which lets main divide
// one rate by the other. The application object must exist first, because QCoro::waitFor may run
// an event loop until the task ends.
constexpr qint64 kArchiveBytes = 100 * 1024 * 1024;

const QString& archivePath() {
    static QTemporaryDir folder;
    // Written once, on the first call. The folder is a static too, so the file lasts until the
    // program exits and QTemporaryDir removes it.
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("update.zip"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(100);
        // Blocks of 1 MiB reach the 100 MiB exactly after 100 passes; a size that is no multiple
        // of the block would be overshot.
        for (qint64 written = 0; written < kArchiveBytes; written += block.size()) {
            random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            out.write(block);
        }
        return file;
    }();
    return path;
}

void BM_UpdateWorkerSha256(benchmark::State& state) {
    const QString path = archivePath();
    for (auto _ : state) {
        const auto hex = QCoro::waitFor(velmora::sha256HexOfFile(path));
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}
// Wall time is used because CPU time of the waiting benchmark thread would miss work done on
// another thread.
BENCHMARK(BM_UpdateWorkerSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenSslFileSha256(benchmark::State& state) {
    const QString path = archivePath();
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
        qint64 n = 0;
        while ((n = file.read(block.data(), block.size())) > 0)
            EVP_DigestUpdate(ctx, block.constData(), size_t(n));
        unsigned char digest[32];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, digest, &length);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kArchiveBytes);
}
BENCHMARK(BM_OpenSslFileSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv, [](const RateReporter& rates) {
        const double ours = rates.rate("BM_UpdateWorkerSha256");
        const double openssl = rates.rate("BM_OpenSslFileSha256");
        // Above 1 the worker is faster: 1.5 GB/s against 1.0 GB/s prints 1.50.
        if (ours > 0 && openssl > 0)
            std::printf("update archive SHA-256 in the worker: %.2f x OpenSSL on the same file\n",
                        ours / openssl);
    });
}
