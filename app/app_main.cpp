#include "app_main.h"

#include "core/https_trust.h"
#include "core/native.h"
#include "core/provision_file.h"
#include "core/silent_flag.h"
#include "core/timer_clock.h"
#include "health/health_monitor.h"
#include "health/relay_contact.h"
#include "health/self_test.h"
#include "history/alarm_history.h"
#include "mesh/mesh_service.h"
#include "mesh/udp_transport.h"
#include "native_alarm_output.h"
#include "platform_lifecycle.h"
#include "relay/relay_link.h"
#include "settings/settings.h"
#include "sounds/sound_library.h"
#include "sounds/sound_preview.h"
#include "update/app_update.h"

#include <velmora/build_config.h>

#include <QLocale>
#include <QSysInfo>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

// The screens' QML module is linked in statically.
Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

namespace velmora {

namespace {

using namespace std::chrono_literals;

// Hands what the host holds about push notifications to the relay: the packets that came with
// them, then the push registration. A desktop host never has any.
QCoro::Task<> takePush(RelayLink& relay) {
    const std::optional<PushState> push = co_await Native::takePush();
    if (!push)
        co_return;
    for (const QString& packet : push->packets)
        relay.deliver(packet);
    if (!push->token.isEmpty())
        co_await relay.setToken(push->platform, push->token, push->sandbox);
}

QCoro::Task<> takeTimeZone(RelayLink& relay) {
    relay.setTimeZone((co_await Native::timeZone()).value_or(QString()));
}

QCoro::Task<> onResume(RelayLink& relay) {
    co_await takeTimeZone(relay);
    co_await takePush(relay);
    co_await relay.refresh();
    relay.startWatch();
}

// Runs a relay step every `period` for the life of `owner`.
void repeat(QObject& owner, std::chrono::milliseconds period, RelayLink& relay,
            QCoro::Task<> (RelayLink::*step)()) {
    auto* timer = new QTimer(&owner);
    QObject::connect(timer, &QTimer::timeout, &relay,
                     [&relay, step] { QCoro::connect((relay.*step)(), &relay, [] {}); });
    timer->start(period);
}

SystemClock& systemClock() {
    static SystemClock clock;
    return clock;
}

// Each transport takes the port and targets in force when it is made; the key is asked for
// at every datagram, so a new facility code takes effect at once.
MeshService::TransportFactory transportsFor(Settings& settings) {
    return [&settings] {
        return std::make_unique<UdpTransport>(
            settings.port(), settings.extraTargets(),
            [&settings]() -> const std::optional<FacilityKey>& { return settings.facilityKey(); },
            systemClock());
    };
}

} // namespace

AppEndpoints AppEndpoints::ofThisBuild() {
    return {QUrl(QString::fromUtf8(build::kRelayUrl.data(), qsizetype(build::kRelayUrl.size()))),
            httpsConfiguration()};
}

QCoro::Task<bool> appMain(QStringList arguments, BinaryMessenger& messenger, QObject& owner,
                          FrontEnd frontEnd, AppEndpoints endpoints) {
    Q_UNUSED(arguments);
    Native::attach(messenger);
    const QString folder = Native::dataDir();

    // Services live as long as their owner, which is as long as the process.
    Settings* settings = (co_await Settings::load(folder, QLocale::system().name())).release();
    settings->setParent(&owner);
    // What the administrator decided comes before the first screen and the first datagram.
    const ProvisionReport provision = co_await provisionAtStart(
        *settings, folder, systemProvisionFile(), QSysInfo::machineHostName());

    auto* library = new SoundLibrary(folder, &owner);
    // A folder that cannot be written leaves the device without sound files; the alarm still
    // takes over the screen.
    (void)co_await library->ensure(settings->soundId());

    // Every relay answer is noted for the self-checks.
    auto* relayContact = new RelayContact(systemClock(), &owner);
    auto* relay = new RelayLink(
        *settings, systemClock(),
        relayContact->watching(relayPostTo(endpoints.relayUrl, endpoints.trust)), &owner);
    const bool silent = silentFlagFromEnvironment();
    auto* output = new NativeAlarmOutput(*settings, *library, silent, &owner);

    AlarmHistory* history = (co_await AlarmHistory::load(folder)).release();
    history->setParent(&owner);

    auto* mesh = new MeshService(*history, *output, *relay, *settings, transportsFor(*settings),
                                 systemClock(), &owner);
    std::shared_ptr<PlatformLifecycle> lifecycle = PlatformLifecycle::ofThisPlatform(*mesh);

    Native::listen([relay] { return takePush(*relay); },
                   [lifecycle] { return lifecycle->sleepWake(); });

    co_await takeTimeZone(*relay);
    co_await lifecycle->start();
    co_await lifecycle->sleepWake();

    // A newly chosen sound is rendered at once, before any alarm needs it.
    QObject::connect(settings, &Settings::changed, library,
                     [settings, library] { library->ensure(settings->soundId()); });
    // Registers or leaves the relay as the settings now say.
    QObject::connect(settings, &Settings::changed, relay,
                     [relay] { QCoro::connect(relay->sync(), relay, [] {}); });
    repeat(owner, 60s, *relay, &RelayLink::sync);

    co_await takePush(*relay);

    relay->setMayWatch([mesh] { return mesh->started(); });
    QCoro::connect(relay->signUpDesktop(), relay, [] {});
    relay->startWatch();
    repeat(owner, 6h, *relay, &RelayLink::refresh);

    auto* update = new AppUpdate(UpdateConfig::ofThisBuild(folder), &Native::quit, &owner);
    update->start();

    auto* preview = new SoundPreview(*library, systemClock(), &owner);

    auto* health = new HealthMonitor(*settings, *mesh, *library, *relayContact,
                                     namesRelay(endpoints.relayUrl), systemClock(), &owner);
    // The first checks run beside the first screen, which waits for none of them.
    QCoro::connect(health->start(), health, [] {});
    auto* selfTest =
        new SelfTest(*settings, *mesh, *library, silent, systemClock(), folder, &owner);

    auto resume = [relay] { return onResume(*relay); };
    AppServices services{*settings, *history,  *mesh,  *preview, *update,
                         *health,   *selfTest, resume, provision};
    co_return frontEnd(services);
}

} // namespace velmora
