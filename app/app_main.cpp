#include "app_main.h"

#include "core/native.h"
#include "core/silent_flag.h"
#include "core/timer_clock.h"
#include "history/alarm_history.h"
#include "host_hooks.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_service.h"
#include "mesh/udp_transport.h"
#include "settings/settings.h"
#include "sounds/native_alarm_output.h"
#include "sounds/sound_library.h"
#include "sounds/sound_preview.h"

#include <QLocale>
#include <QtQml/QQmlExtensionPlugin>

// The screens' QML module is linked in statically.
Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

namespace velmora {

namespace {

// Fetches what the host holds about push notifications. Packets and tokens have nowhere to go
// until the relay joins; a desktop host never has any.
QCoro::Task<> takePush() {
    (void)co_await Native::takePush();
}

QCoro::Task<> onResume() {
    co_await takePush();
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

QCoro::Task<bool> appMain(QStringList arguments, BinaryMessenger& messenger, QObject& owner,
                          FrontEnd frontEnd) {
    Q_UNUSED(arguments);
    Native::attach(messenger);
    const QString folder = Native::dataDir();

    // Services live as long as their owner, which is as long as the process.
    Settings* settings = (co_await Settings::load(folder, QLocale::system().name())).release();
    settings->setParent(&owner);

    auto* library = new SoundLibrary(folder, &owner);
    // A folder that cannot be written leaves the device without sound files; the alarm still
    // takes over the screen.
    (void)co_await library->ensure(settings->soundId());

    auto* relay = new OfflineRelayLink(&owner);
    auto* output = new NativeAlarmOutput(*settings, *library, silentFlagFromEnvironment(), &owner);

    AlarmHistory* history = (co_await AlarmHistory::load(folder)).release();
    history->setParent(&owner);

    auto* mesh = new MeshService(*history, *output, *relay, *settings, transportsFor(*settings),
                                 systemClock(), &owner);
    std::shared_ptr<Host> host = Host::ofThisPlatform(*mesh);

    Native::listen(takePush, [host] { return host->sleepWake(); });

    co_await host->apply();
    co_await host->sleepWake();

    // A newly chosen sound is rendered at once, before any alarm needs it.
    QObject::connect(settings, &Settings::changed, library,
                     [settings, library] { library->ensure(settings->soundId()); });

    co_await takePush();

    auto* preview = new SoundPreview(*library, systemClock(), &owner);

    AppServices services{*settings, *history, *mesh, *preview, onResume};
    co_return frontEnd(services);
}

} // namespace velmora
