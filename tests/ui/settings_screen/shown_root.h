/*
 * Puts the app's root in a window and drives it by object name, reading back texts, errors and
 * popup states. Names are looked up afresh on each call, because pages and dialogs come and go
 * between actions. An action scrolls the settings list first, lets events run, and then sends
 * input at the position the item has by then. What is not found gives false, an empty text or a
 * marker instead of a crash.
 */
#pragma once

#include "screen_fixture.h"

#include "ui/root_view.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// The whole app root over the services, in a window, with helpers that act as a user would:
// every press and key goes through the window.
struct ShownRoot {
    // The window works on the caller's services, so they are declared before the root and outlive
    // it.
    explicit ShownRoot(ScreenServices& s, int width = 1000, int height = 1400) {
        window.resize(width, height);
        ok = velmora::showRoot(window, *s.settings, *s.mesh, s.preview, [] {});
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // The first object of that name, item or not, that is not on its way out.
    QObject* find(const QString& name) {
        // Objects given to deleteLater() stay in the tree until this event runs; without it a
        // closed page could still answer to a name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The visual tree comes first. The QObject search after it reaches objects that are not
        // items, such as popups.
        if (QQuickItem* item = _findItem(window.contentItem(), name))
            return item;
        return window.findChild<QObject*>(name);
    }
    QQuickItem* item(const QString& name) { return qobject_cast<QQuickItem*>(find(name)); }
    bool shown(const QString& name) {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }

    // Scrolls the settings list until the item is in view, then clicks its middle.
    bool click(const QString& name) {
        QQuickItem* target = item(name);
        // A hidden or disabled item gets no event at all, so the caller sees false instead of a
        // click without effect.
        if (!target || !target->isVisible() || !target->isEnabled())
            return false;
        _scrollTo(target);
        QTest::qWait(50);
        // Worked out after the scroll and the wait, since the item has moved in the window by
        // then.
        const QPoint at =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(&window, at);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at, 40);
        QTest::qWait(50);
        return true;
    }
    // Clicks into a field (an OutlinedField or anything holding a TextField) and types.
    bool type(const QString& fieldName, const QString& text, bool replace = true) {
        QQuickItem* field = item(fieldName);
        if (!field)
            return false;
        auto* input = field->property("input").value<QQuickItem*>();
        if (!input)
            return false;
        _scrollTo(input);
        QTest::qWait(50);
        QTest::mouseClick(
            &window, Qt::LeftButton, Qt::NoModifier,
            input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint());
        if (replace) {
            // Select all, then delete, so that the new text replaces the old one.
            QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_Delete);
        }
        // One key for each character, sent as Latin-1; text outside that range cannot be typed
        // this way.
        for (const char c : text.toLatin1())
            QTest::keyClick(&window, c);
        QTest::qWait(20);
        return true;
    }
    QString text(const QString& name) {
        QObject* o = find(name);
        return o ? o->property("text").toString() : QStringLiteral("<missing>");
    }
    // The error line under a field.
    QString errorOf(const QString& fieldName) {
        QQuickItem* field = item(fieldName);
        // The error lines of all fields have the same name, so the search starts at the field
        // itself.
        QQuickItem* error = field ? _findItem(field, QStringLiteral("fieldError")) : nullptr;
        return error && error->isVisible() ? error->property("text").toString() : QString();
    }
    bool isOpen(const QString& popupName) {
        QObject* popup = find(popupName);
        // A Qt popup counts as opened only when no enter or exit transition runs, so callers wait
        // for this after a click.
        return popup && popup->property("opened").toBool();
    }

    QQuickWindow window;
    bool ok = false;

private:
    // Depth first, a parent before its children. Hidden items match too, so callers check
    // visibility themselves.
    static QQuickItem* _findItem(QQuickItem* root, const QString& name) {
        if (root->objectName() == name)
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = _findItem(child, name))
                return found;
        return nullptr;
    }
    void _scrollTo(QQuickItem* target) {
        QQuickItem* scroller = item(QStringLiteral("settingsScroller"));
        // Dialogs and other pages lie outside the list and need no scrolling.
        if (!scroller || !scroller->isAncestorOf(target))
            return;
        auto* content = scroller->property("contentItem").value<QQuickItem*>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal room = scroller->height() - target->height();
        const qreal most =
            std::max<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
        // Centres the target within the ends of the list: at y 20 with room 1360 the sum is -660,
        // which becomes 0.
        scroller->setProperty("contentY", std::clamp<qreal>(y - room / 2, 0, most));
    }
};
