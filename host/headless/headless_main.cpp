/*
 * Runs the app and its console in one process on one event loop. Two linked messengers join the
 * app's end to the host handler, and the handler and the console share one JSON output. The locals
 * are destroyed in reverse order, so what is declared later may use what stands above it.
 */
#include "headless_main.h"

#include "app_main.h"
#include "console.h"
#include "console_channel_handler.h"
#include "engine/binary_messenger.h"
#include "json_lines.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace velmora {

int runHeadless(int argc, char** argv, const std::function<AppEndpoints()>& endpoints,
                std::function<std::optional<std::string>(int)> portHolder) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));

    BinaryMessenger appEnd;
    BinaryMessenger hostEnd;
    BinaryMessenger::link(appEnd, hostEnd);

    JsonLines out(stdout);
    ConsoleChannelHandler handler(
        hostEnd, [&out](const nlohmann::ordered_json& event) { out.write(event); },
        [] { QCoreApplication::exit(0); }, std::move(portHolder));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program path is never passed on

    // Every service lives as long as this owner, which is as long as the loop runs.
    QObject owner;
    auto showConsole = [&owner, &out](AppServices& services) {
        // Owned by `owner`, which is declared after `out` and so deletes the console while the
        // output still exists.
        auto* console =
            new Console(services.settings, services.mesh, services.history, services.health,
                        services.selfTest, services.provision, out, STDIN_FILENO, &owner);
        console->start();
        return true;
    };
    int exitCode = 0;
    auto started = appMain(arguments, appEnd, owner, showConsole, endpoints());
    QCoro::connect(std::move(started), &owner, [&](bool shown) {
        if (!shown) {
            std::fputs("sondrel: the start-up failed\n", stderr);
            exitCode = 1;
            QCoreApplication::exit(1);
        }
    });
    const int loopCode = QCoreApplication::exec();
    // A failed start decides the exit code, whatever code the loop ended with.
    return exitCode ? exitCode : loopCode;
}

} // namespace velmora
