#include "app_main.h"
#include "console_attach.h"
#include "core/https_trust.h"
#include "core_audio_volume.h"
#include "engine/binary_messenger.h"
#include "headless_main.h"
#include "host_channel_handler.h"
#include "launch_mode.h"
#include "main_window.h"
#include "play_sound_loop.h"
#include "protocol_help.h"
#include "provision_check.h"
#include "run_key_autostart.h"
#include "text_conversion.h"
#include "title_bar_filter.h"
#include "title_bar_theme.h"
#include "ui/root_view.h"
#include "window_quit.h"
#include "window_takeover.h"

#include <QGuiApplication>

#include <windows.h>

#include <objbase.h>

#include <cstdio>

using namespace velmora;

namespace {

// The command line as the user typed it, in UTF-8, without the program path.
QStringList applicationArguments() {
    QStringList arguments;
    for (const std::string& argument : win32::processArguments())
        arguments.append(QString::fromStdString(argument));
    return arguments;
}

int runWindow(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));
    // Both while the window and the services come up.
    prepareIconFont();
    prepareHttpsConfiguration();

    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    BinaryMessenger::link(appEnd, hostEnd);

    // Qt places and sizes the window in logical pixels and converts them for the monitor.
    MainWindow window;
    const HWND handle = reinterpret_cast<HWND>(window.winId());
    window.fitToScreen(); // the native window knows its frame from its styles
    win32::applyTitleBarTheme(handle);
    TitleBarFilter titleBar(handle);
    application.installNativeEventFilter(&titleBar);

    win32::PlaySoundLoop sound;
    win32::CoreAudioVolume volume;
    win32::WindowTakeover screen(handle);
    win32::RunKeyAutostart autostart;
    WindowQuit quit(window);
    HostChannelHandler handler(hostEnd, {sound, volume, screen, autostart, quit});
    window.setQuitRequested([&handler] { return handler.quitRequested(); });
    window.setAlarmScreen([&handler] { return handler.screenTakenOver(); },
                          [&handler] { handler.keepScreen(); });

    // Invisible until the app has laid out its first screen.
    int exitCode = 0;
    auto showRootScreen = [&window](AppServices& services) {
        auto resume = [&window, onResume = services.onResume] {
            QCoro::connect(onResume(), &window, [] {});
        };
        return showRoot(window, services.settings, services.mesh, services.preview, resume,
                        &services.update, &services.health, &services.selfTest);
    };
    QCoro::connect(appMain(applicationArguments(), appEnd, window, showRootScreen), &window,
                   [&](bool shown) {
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

} // namespace

int main(int argc, char** argv) {
    win32::attachConsole();
    switch (launchModeOf(argc, argv)) {
    case LaunchMode::help:
        std::fputs(protocolHelp().toUtf8().constData(), stdout);
        return 0;
    case LaunchMode::headless:
        return runHeadless(argc, argv);
    case LaunchMode::provisionCheck:
        return runProvisionCheck(argc, argv);
    case LaunchMode::window:
        break;
    }
    // Core Audio runs in this thread's single-threaded apartment; Qt's own OLE set-up joins it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int exitCode = runWindow(argc, argv);
    CoUninitialize();
    return exitCode;
}
