/*
 * Builds the app's QML root inside an existing window. showRoot first puts the process-wide style
 * and icon font in place, then creates the component in two steps, so that parents and services
 * are set before it completes. After that it ties the root's size to the window and passes
 * application state changes to a ForegroundWatch that holds onResume. The font is registered on a
 * worker behind one shared future, which prepareIconFont fills and prepareProcess waits for.
 */
#include "ui/root_view.h"

#include "health/health_monitor.h"
#include "health/self_test.h"

#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "sounds/sound_preview.h"
#include "ui/foreground_watch.h"
#include "update/app_update.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

namespace {

QFuture<void>& iconFontRegistration() {
    static QFuture<void> registration;
    return registration;
}

// Style and icon font are process-wide and must be in place before the first control loads.
void prepareProcess() {
    // The static initialiser runs once per process, so a second showRoot skips both the style and
    // the wait.
    static const bool prepared = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        prepareIconFont();
        iconFontRegistration().waitForFinished();
        return true;
    }();
    Q_UNUSED(prepared);
}

} // namespace

void prepareIconFont() {
    QFuture<void>& registration = iconFontRegistration();
    // Later calls find a valid future and start nothing, even after the worker has finished.
    if (!registration.isValid())
        registration = QtConcurrent::run([] {
            QFontDatabase::addApplicationFont(
                QStringLiteral(":/Velmora/fonts/MaterialIcons-Regular.ttf"));
        });
}

bool showRoot(QQuickWindow& window, Settings& settings, MeshService& mesh, SoundPreview& preview,
              std::function<void()> onResume, AppUpdate* update, HealthMonitor* health,
              SelfTest* selfTest) {
    prepareProcess();
    auto* engine = new QQmlEngine(&window);
    // The toolkit's own texts stay in US English; every text of ours comes from Strings.
    engine->setUiLanguage(QStringLiteral("en_US"));
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Velmora/PanicApp.qml")));
    // In the window before it completes, so the alarm layer finds the window's overlay.
    QObject* created = component.beginCreate(engine->rootContext());
    auto* root = qobject_cast<QQuickItem*>(created);
    // Reached both when nothing was created and when the root is no QQuickItem; deleting null does
    // nothing.
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        delete created;
        return false;
    }
    component.setInitialProperties(
        root, {
                  {QStringLiteral("settings"), QVariant::fromValue<QObject*>(&settings)},
                  {QStringLiteral("mesh"), QVariant::fromValue<QObject*>(&mesh)},
                  {QStringLiteral("preview"), QVariant::fromValue<QObject*>(&preview)},
                  {QStringLiteral("appUpdate"), QVariant::fromValue<QObject*>(update)},
                  {QStringLiteral("health"), QVariant::fromValue<QObject*>(health)},
                  {QStringLiteral("selfTest"), QVariant::fromValue<QObject*>(selfTest)},
              });
    // The QObject parent owns and deletes the root; the item parent puts it in the window's scene.
    // Both are needed.
    root->setParent(&window);
    root->setParentItem(window.contentItem());
    component.completeCreate();
    // Follow the window's size for as long as both live.
    auto fit = [root, &window] { root->setSize(QSizeF(window.width(), window.height())); };
    // The signals report later changes only, so the present size is applied once by hand.
    fit();
    QObject::connect(&window, &QWindow::widthChanged, root, fit);
    QObject::connect(&window, &QWindow::heightChanged, root, fit);

    // Owned by the root, so its connection to the application ends with the root.
    auto* watch =
        new ForegroundWatch(QGuiApplication::applicationState(), std::move(onResume), root);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, watch,
                     &ForegroundWatch::stateChanged);
    return true;
}

} // namespace velmora
