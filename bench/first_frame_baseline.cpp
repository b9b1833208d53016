// The smallest Qt Quick window styled as the app's: Material Dark, the same colour, size and
// place, one label. The first-frame benchmark measures it next to `sondrel`.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

namespace {

constexpr char kPage[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

Page {
    Material.theme: Material.Dark
    background: Rectangle { color: "#111316" }
    Label { anchors.centerIn: parent; text: "Velmora"; font.pixelSize: 48 }
}
)";

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    QQuickWindow window;
    window.setTitle(QStringLiteral("Velmora"));
    window.setColor(QColor(0x11, 0x13, 0x16));
    window.setGeometry(10, 10, 1280, 720);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kPage, QUrl());
    auto* page = qobject_cast<QQuickItem*>(component.create());
    if (!page)
        return 1;
    page->setParentItem(window.contentItem());
    page->setSize(QSizeF(window.width(), window.height()));
    window.show();
    return QGuiApplication::exec();
}
