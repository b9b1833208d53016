/*
 * Builds a window holding an UpdateChip over an AppUpdate, which talks to a test site in the
 * fixture, and gives tests the means to drive it by mouse. The constructor publishes the archive
 * and creates the QML scene; offer() then publishes a signed certificate for that archive and runs
 * the check that may produce an offer. After that, openDialog() presses the chip, and find(),
 * text(), click() and state() work on whatever the window shows at that moment. Tests should look
 * at ok first, since a scene that failed to load leaves root null. If the installed program is
 * started, it writes the file named by restarted.
 */
#pragma once

#include "update_fixture.h"
#include "zip_maker.h"

#include "run_task.h"

#include "security/sha256.h"
#include "ui/update_dialog_state.h"
#include "update/posix_script.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <functional>

// The update chip in a title bar over a download site on loopback, in a window. The site
// offers a real archive whose program, once installed and started, leaves a mark.
struct UpdateScene {
    // Only the length of padding matters, because the loop below overwrites its bytes; the default
    // 2 << 20 is 2 MiB. When the QML fails to load, the constructor prints the errors and returns
    // early, with root null, ok false and the window not shown.
    explicit UpdateScene(const QString& language = QStringLiteral("en"),
                         QByteArray padding = QByteArray(2 << 20, 'x'), QSize size = {700, 500}) {
        // A static initialised by a lambda runs once per process, however many scenes are built.
        // The style has to be set before the first Qt Quick Controls type is loaded, as Qt ignores
        // or refuses a later change.
        static const bool styled = [] {
            if (QQuickStyle::name() != u"Material")
                QQuickStyle::setStyle(QStringLiteral("Material"));
            return QFontDatabase::addApplicationFont(
                       QStringLiteral(":/Velmora/fonts/MaterialIcons-Regular.ttf")) >= 0;
        }();
        Q_UNUSED(styled);
        restarted = f.folder.filePath(QStringLiteral("restarted"));
        // Random-looking padding keeps the archive large, so the download reports progress.
        for (qsizetype i = 0; i < padding.size(); ++i)
            padding[i] = static_cast<char>((i * 7919 + (i >> 9) * 104729) & 0xff);
        // The path of the mark is quoted for the shell, so a temporary folder with spaces or
        // quotes in its name still gives a valid script.
        zip = velmora::test::makeZip(
            f.folder.path(),
            {{QStringLiteral("sondrel-1.3.0/sondrel"),
              "#!/bin/sh\necho started > " + velmora::shQuoted(restarted).toUtf8() + "\n"},
             {QStringLiteral("sondrel-1.3.0/padding.bin"), padding}});
        // offer() hashes and measures this same byte array, so the certificate and the download
        // agree unless a test announces another size.
        f.site.put(QStringLiteral("/download/sondrel-1.3.0.zip"), {200, zip});

        window.resize(size);
        engine = new QQmlEngine(&window);
        // The engine's own language stays en_US whatever the caller asks for. The language
        // argument travels through the scene's property to Tr.language instead.
        engine->setUiLanguage(QStringLiteral("en_US"));
        engine->addImportPath(QStringLiteral("qrc:/")); // where the module's qmldir lies
        QQmlComponent component(engine);
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmora
Item {
    id: scene
    required property AppUpdate appUpdate
    required property string language
    Material.theme: Material.Dark
    Material.primary: "#1565C0"
    Material.accent: "#2196F3"
    Component.onCompleted: Tr.language = scene.language
    Rectangle { anchors.fill: parent; color: "#111316" }
    ToolBar {
        width: parent.width
        Material.background: "#1B1E23"
        RowLayout {
            anchors.fill: parent
            Item { Layout.fillWidth: true }
            UpdateChip { objectName: "updateChip"; appUpdate: scene.appUpdate }
        }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/update_scene.qml")));
        // Creation is split in two because the scene has required properties: they must be set
        // between beginCreate and completeCreate. Component.onCompleted runs in the second half,
        // so it already sees the language.
        QObject* created = component.beginCreate(engine->rootContext());
        root = qobject_cast<QQuickItem*>(created);
        if (!root) {
            for (const QQmlError& e : component.errors())
                qWarning("%s", qPrintable(e.toString()));
            delete created;
            return;
        }
        component.setInitialProperties(
            root, {{QStringLiteral("appUpdate"), QVariant::fromValue<QObject*>(f.update.get())},
                   {QStringLiteral("language"), language}});
        // The first call gives the item an owner, the second a place in the visual tree. Without
        // the second it would exist but not be drawn.
        root->setParent(&window);
        root->setParentItem(window.contentItem());
        component.completeCreate();
        // The size is copied once, not bound, so a test that resizes the window later must resize
        // root too.
        root->setSize(QSizeF(window.width(), window.height()));
        window.show();
        ok = QTest::qWaitForWindowExposed(&window);
    }

    // The items go before the engine that runs their bindings.
    ~UpdateScene() {
        // Deleting both here, while the window member is still alive, also takes them off the
        // window's list of children, so the window does not delete them a second time. Deleting a
        // null root is harmless.
        delete root;
        delete engine;
    }

    // Publishes a certificate for the archive, of the given size, and lets the app check it.
    bool offer(std::int64_t announcedSize = -1, std::int64_t build = 202701020000) {
        // The fields are changed before the text is signed, so the signature covers the altered
        // values. Returns whether the check ended with an offer.
        nlohmann::ordered_json object = velmora::test::validSignedObject();
        object["build"] = build;
        object["version"] = "1.3.0";
        object["zip_name"] = "sondrel-1.3.0.zip";
        object["zip_sha256"] = velmora::hexOf(velmora::sha256(zip)).toStdString();
        // A negative size stands for the archive's real one. Zero or more is announced as given,
        // which lets a test publish a size that differs from the download.
        object["zip_size"] = announcedSize < 0 ? zip.size() : announcedSize;
        f.site.put(
            QStringLiteral("/download/quorvik_linux-x64.json"),
            {200, velmora::test::signedCertificate(f.sessionKey, velmora::test::textOf(object))});
        runTask(f.update->check());
        return f.update->hasOffer();
    }

    // Searches the visual tree first, then the QObject tree. The second search is needed for
    // popups such as the dialog, which are QObjects but not items and so do not appear among
    // childItems().
    QObject* find(const QString& name) {
        if (QQuickItem* item = findItem(window.contentItem(), name))
            return item;
        return window.findChild<QObject*>(name);
    }
    bool shown(const QString& name) {
        auto* item = qobject_cast<QQuickItem*>(find(name));
        return item && item->isVisible();
    }
    // The marker tells an absent object from one whose text is empty.
    QString text(const QString& name) {
        QObject* o = find(name);
        return o ? o->property("text").toString() : QStringLiteral("<missing>");
    }
    // Presses the middle of the item: one 60 wide and 40 high is hit at its local point (30, 20),
    // mapped to the window. True means that the events were sent, not that this item received
    // them, as something lying above it may take them.
    bool click(const QString& name) {
        auto* target = qobject_cast<QQuickItem*>(find(name));
        if (!target || !target->isVisible() || !target->isEnabled())
            return false;
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(&window, at);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at, 40);
        // Runs the event loop briefly, so handlers and bindings set off by the click have a chance
        // to act before the caller looks.
        QTest::qWait(30);
        return true;
    }
    QObject* dialog() { return find(QStringLiteral("updateDialog")); }
    // A popup's opened property turns true once its enter transition has ended, so a dialog still
    // fading in counts as not open.
    bool dialogOpen() {
        QObject* d = dialog();
        return d && d->property("opened").toBool();
    }
    velmora::UpdateDialogState* state() {
        QObject* d = dialog();
        return d ? d->property("dialogState").value<velmora::UpdateDialogState*>() : nullptr;
    }
    // Closes it with Later and waits until it is gone.
    bool later() {
        // The guarded pointer becomes null when the dialog is destroyed, which is what the wait
        // below looks for. With no dialog at all the result is false at once.
        const QPointer<QObject> open = dialog();
        return open && click(QStringLiteral("updateLater")) &&
               QTest::qWaitFor(
                   [&] {
                       // Delivers pending deleteLater() requests, so the wait sees the deletion
                       // itself and not just a hidden dialog.
                       QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                       return open.isNull();
                   },
                   3000);
    }
    // Opens the dialog from the chip, as a user does. A chip that has only just appeared may
    // not be laid out in its place yet, so a press that missed it is tried again.
    bool openDialog() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (click(QStringLiteral("updateChip")) &&
                QTest::qWaitFor([&] { return dialogOpen(); }, 700))
                return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the window goes before the fixture and the
    // AppUpdate outlives what is shown on it.
    velmora::test::UpdateFixture f;
    QByteArray zip;
    QString restarted;
    QQuickWindow window;
    QQmlEngine* engine = nullptr;
    QQuickItem* root = nullptr;
    bool ok = false;

private:
    // Depth first, a parent before its children, so the first match in that order wins when names
    // repeat. Pending deletions are delivered first, so an item already given up with
    // deleteLater() is not found.
    static QQuickItem* findItem(QQuickItem* root, const QString& name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = findItem(child, name))
                return found;
        return nullptr;
    }
};
