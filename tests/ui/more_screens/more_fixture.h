/*
 * Puts the real root view in a window and drives it by object name, with mouse events sent to the
 * window. Tests first check that the root loaded, then open a screen and wait for the navigator to
 * settle before looking at items. The helpers report failure through their return value, so a test
 * can assert on each step.
 */
#pragma once

#include "ui_fixture.h"

#include "scripted_host.h"
#include "ui/root_view.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

// The app root over a configured device in a window; a ScriptedHost records what reaches the
// host. Every press goes through the window, as a user's would.
struct MoreScreens {
    explicit MoreScreens(const QString& language = QStringLiteral("en"), int width = 800,
                         int height = 900)
        : device(language) {
        window.resize(width, height);
        ok = velmora::showRoot(window, *device.settings, *device.mesh, *device.preview, [] {});
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    QObject* find(const QString& name) { return named(window, name); }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(find(name)); }
    // Visibility here includes the parents, so an item inside a hidden section counts as not
    // shown.
    bool shown(const QString& name) {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    // A missing item gives a marker text instead of an empty one, so a failed comparison tells the
    // two apart.
    QString text(const QString& name) {
        QObject* o = find(name);
        return o ? o->property("text").toString() : QStringLiteral("<missing>");
    }
    // The navigator must already exist; neither this nor depth() checks for it.
    bool settled() { return !find(QStringLiteral("navigator"))->property("busy").toBool(); }
    int depth() { return find(QStringLiteral("navigator"))->property("depth").toInt(); }

    // Scrolls the list holding the item until it is in view, then clicks its middle.
    bool click(const QString& name) {
        // False means nothing was pressed because the item is missing, hidden or disabled. True
        // means only that the events were sent, so callers wait for the effect themselves.
        QQuickItem* target = item(name);
        if (!target || !target->isVisible() || !target->isEnabled())
            return false;
        _scrollTo(target);
        // Lets the scroll take effect before the item's position in the window is worked out.
        QTest::qWait(30);
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(&window, at);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at, 40);
        QTest::qWait(30);
        return true;
    }

    bool openHistory() {
        return click(QStringLiteral("historyAction")) &&
               QTest::qWaitFor([&] { return depth() == 2 && settled(); }, 3000);
    }
    bool openSoundPicker() {
        if (!click(QStringLiteral("settingsAction")) ||
            !QTest::qWaitFor([&] { return shown(QStringLiteral("soundSection")) && settled(); },
                             3000))
            return false;
        // The sound section may start folded, so its header is pressed only when the tile is not
        // showing.
        if (!shown(QStringLiteral("soundTile"))) {
            QQuickItem* section = item(QStringLiteral("soundSection"));
            // Gives this section's header a name of its own, because click() looks items up by
            // name across the window and "sectionHeader" does not say which section is meant.
            for (QQuickItem* child : section->childItems())
                if (child->objectName() == u"sectionHeader")
                    child->setObjectName(QStringLiteral("soundSectionHeader"));
            if (!click(QStringLiteral("soundSectionHeader")))
                return false;
        }
        return QTest::qWaitFor([&] { return shown(QStringLiteral("soundTile")); }, 2000) &&
               click(QStringLiteral("soundTile")) &&
               QTest::qWaitFor([&] { return shown(QStringLiteral("soundScroller")) && settled(); },
                               3000);
    }

    ScriptedHost host; // attached before any service talks to the host
    UiDevice device;
    // Declared after the device, so it is destroyed first, while the services its content was
    // given still exist.
    QQuickWindow window;
    bool ok = false;

private:
    // Walks up to the nearest flickable ancestor; an item outside any list is left where it is.
    void _scrollTo(QQuickItem* target) {
        QQuickItem* list = target->parentItem();
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        if (!list)
            return;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        // Content shorter than the list would give a negative limit, and std::clamp needs its
        // upper bound to be no less than the lower.
        const qreal most =
            std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        // Centres the item within the scroll range. In a 600 high list with 1000 of content, a 40
        // high item at y 500 gives 500 - 280 = 220; one at y 900 gives 620, held to 400.
        list->setProperty("contentY",
                          std::clamp<qreal>(y - (list->height() - target->height()) / 2, 0, most));
    }
};
