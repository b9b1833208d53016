#include "core/app_main.h"

#include "core/native.h"
#include "core/silent_flag.h"
#include "core/timer_clock.h"
#include "settings/settings.h"
#include "sounds/native_alarm_output.h"
#include "sounds/sound_library.h"
#include "sounds/sound_preview.h"
#include "ui/root_view.h"

#include <QLocale>
#include <QtQml/QQmlExtensionPlugin>

// The screens' QML module is linked in statically.
Q_IMPORT_QML_PLUGIN(VelmoraPlugin)

namespace velmora {

namespace {

// Fetches what the host holds about push notifications. Packets and tokens have nowhere to go
// until the relay joins; the Windows host never has any.
QCoro::Task<> takePush() {
    (void)co_await Native::takePush();
}

QCoro::Task<> sleepWake() {
    co_return;
}

} // namespace

QCoro::Task<bool> appMain(QStringList arguments, BinaryMessenger& messenger, QQuickWindow& window) {
    Q_UNUSED(arguments);
    Native::attach(messenger);
    const QString folder = Native::dataDir();

    // Services live as long as the window, which is as long as the process.
    Settings* settings = (co_await Settings::load(folder, QLocale::system().name())).release();
    settings->setParent(&window);

    auto* library = new SoundLibrary(folder, &window);
    // A folder that cannot be written leaves the device without sound files; the window
    // still opens, and an alarm still takes over the screen.
    (void)co_await library->ensure(settings->soundId());

    auto* output = new NativeAlarmOutput(*settings, *library, silentFlagFromEnvironment(), &window);
    Q_UNUSED(output); // the mesh drives it once it joins

    Native::listen(takePush, sleepWake);

    // A newly chosen sound is rendered at once, before any alarm needs it.
    QObject::connect(settings, &Settings::changed, library,
                     [settings, library] { library->ensure(settings->soundId()); });

    co_await takePush();

    static QtTimerClock clock;
    auto* preview = new SoundPreview(*library, clock, &window);
    Q_UNUSED(preview); // handed to the screens once they land

    co_return showRoot(window, *settings);
}

} // namespace velmora
