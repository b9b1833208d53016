#include "app_main.h"
#include "engine/binary_messenger.h"
#include "host_channel_handler.h"
#include "main_window.h"
#include "ui/root_view.h"

#include <QGuiApplication>

using namespace velmora;

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velmora"));

    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    BinaryMessenger::link(appEnd, hostEnd);

    MainWindow window;
    HostChannelHandler handler(hostEnd, window);
    window.setQuitRequested([&handler] { return handler.quitRequested(); });

    QStringList arguments = QGuiApplication::arguments();
    arguments.removeFirst(); // the program path is never passed on

    // The window appears once the app has laid out its first screen.
    int exitCode = 0;
    auto showRootScreen = [&window](AppServices& services) {
        return showRoot(window, services.settings);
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
