// Cost of one received hello from a known peer (open, decode, handle), next to the AES-GCM
// decryption of the same envelope alone, measured in the same run.
#include "history/alarm_history.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_service.h"
#include "security/aes_gcm.h"
#include "settings/settings.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

using namespace velmora;

const QString kCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");

// Completes at once and plays nothing, so no sound output enters the measured times.
class SilentOutput : public AlarmOutput {
public:
    QCoro::Task<> start(ActiveAlarm) override { co_return; }
    void stop() override {}
};

// One device with its services, not started: handling needs no socket.
struct Receiver {
    // The order matters: the settings are loaded first, then given the code from which the
    // benchmarks get their facility key, and the mesh comes last because it is built from all the
    // others. waitFor blocks until each coroutine is done, as no event loop runs here.
    Receiver() {
        settings = QCoro::waitFor(Settings::load(dir.path(), QStringLiteral("en_US")));
        SettingsChange change;
        change.name = QStringLiteral("Bench");
        change.location = QStringLiteral("Room 1");
        change.code = kCode;
        (void)QCoro::waitFor(settings->update(change));
        history = QCoro::waitFor(AlarmHistory::load(dir.path()));
        mesh = std::make_unique<MeshService>(
            *history, output, relay, *settings, [] { return nullptr; }, clock);
    }

    // Members are destroyed in reverse order: the mesh goes before the services it was given, and
    // the temporary folder goes last.
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AlarmHistory> history;
    SilentOutput output;
    OfflineRelayLink relay;
    SystemClock clock;
    std::unique_ptr<MeshService> mesh;
};

// Built on first use, which comes after main has created the QCoreApplication, and shared by all
// the benchmarks, so a peer added by one run is still known in the next.
Receiver& receiver() {
    static Receiver r;
    return r;
}

// A hello as a peer sends it: realistic name and place, sealed now.
QByteArray helloEnvelope() {
    // The key can be dereferenced because the Receiver's constructor has set a code. Sealing with
    // the receiver's own key lets the receiver open the envelope.
    const FacilityKey& key = *receiver().settings->facilityKey();
    Msg hello;
    hello.g = key.groupId();
    hello.id = QStringLiteral("5a9c0e1f2b3d4c6e");
    hello.n = QStringLiteral("Recepción planta baja");
    hello.l = QStringLiteral("Edificio A, aula 12");
    return key.seal(hello.encode(), QDateTime::currentDateTime());
}

void BM_ReceivedHello(benchmark::State& state) {
    Receiver& r = receiver();
    const FacilityKey& key = *r.settings->facilityKey();
    // Sealed once, outside the loop, so the sender's work is not timed. The same hello is handled
    // again and again: after the first round it comes from a known peer.
    const QByteArray envelope = helloEnvelope();
    const QString from = QStringLiteral("198.18.0.7");
    for (auto _ : state) {
        auto opened = key.open(envelope);
        auto msg = Msg::decode(opened->payload);
        r.mesh->handle(Incoming{std::move(*msg), from, false, std::move(opened->sealedAt)});
    }
    // A hello that was turned away early would look fast; the peer's presence shows that handling
    // went all the way through.
    if (!r.mesh->peer(QStringLiteral("5a9c0e1f2b3d4c6e")))
        state.SkipWithError("the hello was not handled");
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenOnly(benchmark::State& state) {
    const FacilityKey& key = *receiver().settings->facilityKey();
    const QByteArray envelope = helloEnvelope();
    for (auto _ : state)
        benchmark::DoNotOptimize(key.open(envelope));
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeOnly(benchmark::State& state) {
    const FacilityKey& key = *receiver().settings->facilityKey();
    // Opened before the loop, so decoding alone is timed; the payload is copied out before the
    // temporary envelope and its result are gone.
    const QByteArray payload = key.open(helloEnvelope())->payload;
    for (auto _ : state)
        benchmark::DoNotOptimize(Msg::decode(payload));
    state.SetItemsProcessed(state.iterations());
}

// The floor: decrypting and verifying the same ciphertext, nothing else.
void BM_AesGcmBaseline(benchmark::State& state) {
    const FacilityKey& key = *receiver().settings->facilityKey();
    const QByteArray payload = key.open(helloEnvelope())->payload;
    // Nonce and additional data are fixed, and must be the same for sealing and opening, or the
    // tag check fails. Only the opening is in the loop.
    const QByteArray nonce(detail::kAesGcmNonceSize, '\x07');
    const QByteArray aad("bex41|3|0a1b2c3d4e5f|1765000000000");
    const QByteArray sealed = *detail::aes256GcmSeal(key.key(), nonce, aad, payload);
    for (auto _ : state)
        benchmark::DoNotOptimize(detail::aes256GcmOpen(key.key(), nonce, aad, sealed));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ReceivedHello);
BENCHMARK(BM_OpenOnly);
BENCHMARK(BM_DecodeOnly);
BENCHMARK(BM_AesGcmBaseline);

// Turns a rate into time per item: 200,000/s gives 5 us. A benchmark without a rate gives 0, which
// also keeps the ratio in main from dividing by zero.
double microseconds(double perSecond) {
    return perSecond > 0 ? 1e6 / perSecond : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv, [](const RateReporter& r) {
        const double hello = microseconds(r.rate("BM_ReceivedHello"));
        const double cipher = microseconds(r.rate("BM_AesGcmBaseline"));
        std::printf("\nreceived hello (open, decode, handle): %.2f us\n", hello);
        std::printf("  of which open %.2f us, decode %.2f us\n",
                    microseconds(r.rate("BM_OpenOnly")), microseconds(r.rate("BM_DecodeOnly")));
        std::printf("AES-GCM open of the same payload alone: %.2f us\n", cipher);
        if (cipher > 0)
            std::printf("ratio hello / AES-GCM: %.1fx\n", hello / cipher);
        // Microseconds times 500 is the busy time in each second; one percent of a second is 1e4
        // us. At 20 us a hello, that is 10,000 us, or 1 % of a core.
        std::printf("CPU share of 500 hellos/s (a 1000-device facility): %.3f %% of a core\n",
                    hello * 500 / 1e4);
    });
}
