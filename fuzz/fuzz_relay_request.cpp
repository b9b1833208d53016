// Feeds arbitrary requests to the relay service over an in-memory store. The first byte picks
// the path and whether the rest is the whole wrapper, or a body that the harness signs with a
// known key so the body checks are reached too. Any answer must be a JSON object with a known
// status; a crash or a thrown exception fails.
#include "relay_service.h"
#include "relay_store.h"

#include "security/sha256.h"

#include <velmora/build_config.h>

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr qint64 kNowMs = 1'797'600'000'000;

QByteArray signedWrapper(const QByteArray& key, QByteArrayView body, bool withKey) {
    const auto group = velmora::hexOf(velmora::sha256(key)).toLatin1();
    const auto b = body.toByteArray().toBase64();
    QByteArray message(velmora::build::kRelayMacLabel.data(),
                       qsizetype(velmora::build::kRelayMacLabel.size()));
    message += group + '|' + QByteArray::number(kNowMs) + '|' + b;
    const auto mac = velmora::hexOf(velmora::hmacSha256(key, message)).toLatin1();
    QByteArray wrapper = "{\"g\":\"" + group + "\",\"ts\":" + QByteArray::number(kNowMs) +
                         ",\"b\":\"" + b + "\",\"m\":\"" + mac + "\"";
    if (withKey)
        wrapper += ",\"k\":\"" + key.toBase64() + "\"";
    return wrapper + "}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_relay_request";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // A fresh store now and then, so what the inputs stored does not grow without end. Both
    // stay alive at exit: Qt's database registry may be gone by then.
    static int runs = 0;
    static velmora::relay::RelayStore* store = nullptr;
    static velmora::relay::RelayService* service = nullptr;
    if (runs++ % 1000 == 0) {
        delete service;
        delete store;
        QString error;
        store = velmora::relay::RelayStore::open(QStringLiteral(":memory:"), QByteArray(32, '\x17'),
                                                 error)
                    .release();
        if (!store)
            std::abort();
        service = new velmora::relay::RelayService(
            *store, velmora::relay::RelayLimits{}, [] { return kNowMs; },
            [](const QString&, const QString&) { return false; });
    }
    static const QByteArray key(32, '\x5a');
    static const QString paths[] = {
        QStringLiteral("/v1/register"), QStringLiteral("/v1/unregister"),
        QStringLiteral("/v1/state"),    QStringLiteral("/v1/event"),
        QStringLiteral("/v1/watch"),
    };
    if (size == 0)
        return 0;
    const auto& path = paths[data[0] % 5];
    const bool signBody = (data[0] / 5) % 2 == 1;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (signBody) // the facility must exist before its other requests can pass
        (void)service->handle(
            paths[0],
            signedWrapper(key, R"({"dev":"seed","plat":"desktop","name":"","loc":"","lang":"en"})",
                          true),
            QHostAddress::LocalHost);
    const auto request = signBody ? signedWrapper(key, rest, path == paths[0]) : rest.toByteArray();
    const auto reply = service->handle(path, request, QHostAddress::LocalHost);
    const int known[] = {200, 400, 403, 404, 413, 500, 503};
    if (std::find(std::begin(known), std::end(known), reply.status) == std::end(known) ||
        !reply.body.is_object())
        std::abort();
    return 0;
}
