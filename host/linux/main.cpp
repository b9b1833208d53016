#include "app_main.h"
#include "core/https_trust.h"
#include "engine/binary_messenger.h"
#include "graphics_driver_warmup.h"
#include "headless_main.h"
#include "host_channel_handler.h"
#include "launch_mode.h"
#include "main_window.h"
#include "protocol_help.h"
#include "provision_check.h"
#include "pulse_endpoint_volume.h"
#include "sound_effect_loop.h"
#include "udp_port_holder.h"
#include "ui/root_view.h"
#include "window_quit.h"
#include "window_takeover.h"
#include "xdg_autostart.h"

#include <QGuiApplication>

#include <cstdio>

using namespace velmora;

namespace {

int runWindow(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));
    // Ties the window to the installed desktop entry (its icon in docks and on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.Sondrel"));
    // All three while the window and the services come up.
    prepareIconFont();
    prepareHttpsConfiguration();
    GraphicsDriverWarmup graphicsDriver;

    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    BinaryMessenger::link(appEnd, hostEnd);

    MainWindow window;
    SoundEffectLoop sound;
    PulseEndpointVolume volume;
    WindowTakeover screen(window);
    XdgAutostart autostart(QGuiApplication::applicationFilePath());
    WindowQuit quit(window);
    HostChannelHandler handler(hostEnd, {sound, volume, screen, autostart, quit});
    handler.setProbeAbilities({true, true, true, &udpPortHolder});
    window.setQuitRequested([&handler] { return handler.quitRequested(); });
    window.setAlarmScreen([&handler] { return handler.screenTakenOver(); },
                          [&handler] { handler.keepScreen(); });

    QStringList arguments = QGuiApplication::arguments();
    arguments.removeFirst(); // the program path is never passed on

    // The window appears once the app has laid out its first screen.
    int exitCode = 0;
    auto showRootScreen = [&window](AppServices& services) {
        auto resume = [&window, onResume = services.onResume] {
            QCoro::connect(onResume(), &window, [] {});
        };
        return showRoot(window, services.settings, services.mesh, services.preview, resume,
                        &services.update, &services.health, &services.selfTest);
    };
    QCoro::connect(appMain(arguments, appEnd, window, showRootScreen), &window, [&](bool shown) {
        if (shown) {
            window.show();
        } else {
            exitCode = 1;
            QGuiApplication::exit(1);
        }
    });
    const int loopCode = QGuiApplication::exec();
    return exitCode ? exitCode : loopCode;
}

// The application reads the switch as it is made; programs that we start never see it.
bool loopSwitchIsOurs = false;
void forgetLoopSwitch() {
    if (loopSwitchIsOurs)
        qunsetenv("QT_NO_GLIB");
}
Q_COREAPP_STARTUP_FUNCTION(forgetLoopSwitch)

} // namespace

int main(int argc, char** argv) {
    // Qt's own poll loop for the main thread: GLib's costs more on every wake, and the mesh
    // wakes for every datagram. Nothing here needs GLib's main context.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
        loopSwitchIsOurs = true;
    }
    // Decided before any application exists: the headless device must never load a GUI
    // platform, and help needs none.
    switch (launchModeOf(argc, argv)) {
    case LaunchMode::help:
        std::fputs(protocolHelp().toUtf8().constData(), stdout);
        return 0;
    case LaunchMode::headless:
        return runHeadless(argc, argv, &AppEndpoints::ofThisBuild, &udpPortHolder);
    case LaunchMode::provisionCheck:
        return runProvisionCheck(argc, argv);
    case LaunchMode::window:
        break;
    }
    return runWindow(argc, argv);
}
