#include "ui/root_view.h"

#include "ui/root_status.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>

namespace velmora {

bool showRoot(QQuickWindow& window, Settings& settings) {
    // The style is fixed for the process and must be set before the first control loads.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return true;
    }();
    Q_UNUSED(styled);
    auto* engine = new QQmlEngine(&window);
    auto* status = new RootStatus(settings, &window);

    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Velmora/Root.qml")));
    QObject* created = component.createWithInitialProperties(
        {{QStringLiteral("status"), QVariant::fromValue<QObject*>(status)}});
    auto* root = qobject_cast<QQuickItem*>(created);
    if (!root) {
        delete created;
        return false;
    }
    root->setParent(&window);
    root->setParentItem(window.contentItem());
    // Follow the window's size for as long as both live.
    auto fit = [root, &window] { root->setSize(QSizeF(window.width(), window.height())); };
    fit();
    QObject::connect(&window, &QWindow::widthChanged, root, fit);
    QObject::connect(&window, &QWindow::heightChanged, root, fit);
    return true;
}

} // namespace velmora
