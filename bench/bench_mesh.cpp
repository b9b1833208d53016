// Cost of one received hello from a known peer (open, decode, handle), next to the AES-GCM
// decryption of the same envelope alone, measured in the same run; and the cost of refusing
// what a hostile neighbour sends instead: random bytes, deep nesting, envelopes of another
// facility, the largest datagrams, each read as the transport reads a datagram.
#include "history/alarm_history.h"
#include "mesh/datagram_intake.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_service.h"
#include "security/aes_gcm.h"
#include "settings/settings.h"

#include "rate_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QRandomGenerator>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace velmora;

const QString kCode = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");

class SilentOutput : public AlarmOutput {
public:
    QCoro::Task<> start(ActiveAlarm) override { co_return; }
    void silence() override {}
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
    const FacilityKey& key = *receiver().settings->facilityKey();
    Msg hello;
    hello.groupId = key.groupId();
    hello.senderId = QStringLiteral("5a9c0e1f2b3d4c6e");
    hello.senderName = QStringLiteral("Recepción planta baja");
    hello.senderLocation = QStringLiteral("Edificio A, aula 12");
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

constexpr qsizetype kLargestOnTheLan = 1472;   // one Ethernet frame
constexpr qsizetype kLargestDatagram = 65'507; // the largest an IPv4 datagram can carry
const QString kOtherCode = QStringLiteral("AAAAAAAAAAAAAAAAAAAA");

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// `open` repeated until the datagram has `size` bytes, then each `close` that matches.
QByteArray nested(const QByteArray& open, const QByteArray& close, qsizetype size) {
    const qsizetype levels = size / (open.size() + close.size());
    QByteArray bytes = open.repeated(levels) + close.repeated(levels);
    return bytes.leftJustified(size, ' ');
}

// A hello of another facility whose name makes the envelope as large as it can be within
// `size` bytes.
QByteArray foreignEnvelope(qsizetype size) {
    const FacilityKey other = *FacilityKey::fromCode(kOtherCode);
    Msg hello;
    hello.groupId = other.groupId();
    hello.senderId = QStringLiteral("5a9c0e1f2b3d4c6e");
    const qsizetype bare = other.seal(hello.encode(), QDateTime::currentDateTime()).size();
    hello.senderName = QString((size - bare) * 3 / 4 + 3, u'x');
    QByteArray envelope;
    do {
        hello.senderName.chop(1);
        envelope = other.seal(hello.encode(), QDateTime::currentDateTime());
    } while (envelope.size() > size);
    return envelope;
}

// What the transport does with each datagram before the mesh sees it.
bool received(const FacilityKey& key, QByteArrayView datagram) {
    return openMeshDatagram(key, datagram).has_value();
}

// Refusing each of a set of datagrams, taken in turn.
void BM_Refuse(benchmark::State& state, std::function<std::vector<QByteArray>()> make) {
    const FacilityKey& key = *receiver().settings->facilityKey();
    const std::vector<QByteArray> datagrams = make();
    std::size_t next = 0;
    for (auto _ : state) {
        if (received(key, datagrams[next])) {
            state.SkipWithError("a hostile datagram was taken");
            return;
        }
        next = next + 1 == datagrams.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

std::vector<QByteArray> randomDatagrams() {
    std::vector<QByteArray> out;
    for (int i = 0; i < 256; ++i)
        out.push_back(randomBytes(1 + QRandomGenerator::global()->bounded(kLargestOnTheLan)));
    return out;
}

BENCHMARK_CAPTURE(BM_Refuse, RandomBytes, randomDatagrams)->Name("BM_RefuseRandom");
BENCHMARK_CAPTURE(BM_Refuse, NestedLists, [] {
    return std::vector{nested("[", "]", kLargestOnTheLan)};
})->Name("BM_RefuseNestedLists");
BENCHMARK_CAPTURE(BM_Refuse, NestedObjects, [] {
    return std::vector{nested("{\"a\":", "}", kLargestOnTheLan)};
})->Name("BM_RefuseNestedObjects");
BENCHMARK_CAPTURE(BM_Refuse, LongList, [] {
    return std::vector{QByteArray("{\"a\":[") +
                       QByteArray("1,").repeated(kLargestOnTheLan / 2 - 4) + QByteArray("1]}")};
})->Name("BM_RefuseLongList");
BENCHMARK_CAPTURE(BM_Refuse, ManyMembers, [] {
    QByteArray doc("{");
    for (int i = 0; doc.size() < kLargestOnTheLan - 12; ++i)
        doc += '"' + QByteArray::number(i) + "\":1,";
    return std::vector{doc + "\"z\":1}"};
})->Name("BM_RefuseManyMembers");
BENCHMARK_CAPTURE(BM_Refuse, Foreign, [] {
    return std::vector{foreignEnvelope(300)};
})->Name("BM_RefuseForeign");
BENCHMARK_CAPTURE(BM_Refuse, ForeignLargest, [] {
    return std::vector{foreignEnvelope(kLargestDatagram)};
})->Name("BM_RefuseForeignLargest");
// An envelope of this facility's group (no secret: it stands in every envelope on the network)
// whose tag is made up, `size` bytes long: all of it must be decrypted before it is refused.
QByteArray forgedEnvelope(qsizetype size) {
    const QByteArray head = "{\"p\":\"bex41\",\"v\":3,\"g\":\"" +
                            receiver().settings->facilityKey()->groupId().toLatin1() +
                            "\",\"ts\":" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                            ",\"n\":\"" + randomBytes(12).toBase64() + "\",\"c\":\"";
    const qsizetype room = (size - head.size() - 2) / 4 * 3;
    return head + randomBytes(room).toBase64() + "\"}";
}

BENCHMARK_CAPTURE(BM_Refuse, Forged, [] {
    return std::vector{forgedEnvelope(kLargestMeshDatagram)};
})->Name("BM_RefuseForged");
BENCHMARK_CAPTURE(BM_Refuse, ForgedLargest, [] {
    return std::vector{forgedEnvelope(kLargestDatagram)};
})->Name("BM_RefuseForgedLargest");
BENCHMARK_CAPTURE(BM_Refuse, RandomLargest, [] {
    return std::vector{randomBytes(kLargestDatagram)};
})->Name("BM_RefuseRandomLargest");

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
        std::printf("CPU share of 500 hellos/s (a 1000-device facility): %.3f %% of a core\n",
                    hello * 500 / 1e4);
        const std::pair<const char*, const char*> refusals[] = {
            {"BM_RefuseRandom", "random bytes, 1-1472 B"},
            {"BM_RefuseNestedLists", "nested lists [[[..., 1472 B"},
            {"BM_RefuseNestedObjects", "nested objects {\"a\":{\"a\":..., 1472 B"},
            {"BM_RefuseLongList", "one long list, 1472 B"},
            {"BM_RefuseManyMembers", "700 members, 1472 B"},
            {"BM_RefuseForeign", "envelope of another facility, 300 B"},
            {"BM_RefuseForeignLargest", "envelope of another facility, 65507 B"},
            {"BM_RefuseForged", "forged envelope of this facility's group, 16384 B"},
            {"BM_RefuseForgedLargest", "forged envelope of this facility's group, 65507 B"},
            {"BM_RefuseRandomLargest", "random bytes, 65507 B"},
        };
        for (const auto& [name, what] : refusals) {
            const double us = microseconds(r.rate(name));
            std::printf("refusing %s: %.3f us, ratio to AES-GCM open %.2f\n", what, us,
                        cipher > 0 ? us / cipher : 0.0);
        }
    });
}
