// Draws one scene of the settings screens in a real window and saves it as a PNG:
//   settings_screen_shot <scene> <en|es> <out.png> [<width>x<height>]
// Scenes: first-run, first-run-refused, settings, settings-end, computer, facility, join,
// join-error, renew-confirm, quit-confirm, targets-error, port-error. Run under an X server.
#include "shown_root.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Opens a section by clicking its header. The headers share the name sectionHeader, so a click by
// that name could land on another section. The header among this section's direct children is
// therefore renamed first, soundSection giving soundSectionHeader. After that a second call for
// the same section finds no sectionHeader and returns false, so call it once per section.
bool expand(ShownRoot& root, const QString& section) {
    QQuickItem* s = root.item(section);
    if (!s)
        return false;
    for (QQuickItem* child : s->childItems())
        if (child->objectName() == u"sectionHeader") {
            child->setObjectName(section + u"Header"_s);
            return root.click(section + u"Header"_s);
        }
    return false;
}

// Waits up to 3 s for two things: the last section being visible, and the navigator no longer
// being busy with its transition. A click during the transition could miss an item that is still
// moving.
bool openSettings(ShownRoot& root) {
    return root.click(u"settingsAction"_s) &&
           QTest::qWaitFor(
               [&] {
                   return root.shown(u"advancedSection"_s) &&
                          !root.find(u"navigator"_s)->property("busy").toBool();
               },
               3000);
}

// Brings an item to the middle of the settings list.
void scrollTo(ShownRoot& root, const QString& name) {
    QQuickItem* scroller = root.item(u"settingsScroller"_s);
    QQuickItem* target = root.item(name);
    if (!scroller || !target)
        return;
    auto* content = scroller->property("contentItem").value<QQuickItem*>();
    // Measured within the scrolled content, so the result does not depend on how far the list is
    // scrolled already.
    const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
    // The largest useful scroll position. The lower bound of 0 covers content shorter than the
    // view, where std::clamp would otherwise get an upper limit below its lower one.
    const qreal most =
        std::max<qreal>(0, scroller->property("contentHeight").toReal() - scroller->height());
    // With a view 800 high, content 2000 high and a target 100 high, the limit is 1200. A target
    // at 1500 gives 1500 - 350 = 1150 and is centred; one at 1900 gives 1550 and is held at 1200;
    // one at 100 gives -250 and is held at 0.
    scroller->setProperty(
        "contentY", std::clamp<qreal>(y - (scroller->height() - target->height()) / 2, 0, most));
}

// Brings the window to the named scene. False means an unknown name or a step that failed, and
// main() then saves no picture. The first-run scenes expect a device without settings, the others
// a configured one.
bool stage(const QString& scene, ScreenServices& s, ShownRoot& root) {
    if (scene == u"first-run") {
        return root.type(u"locationField"_s, u"Room 12"_s);
    }
    if (scene == u"first-run-refused") {
        return root.type(u"nameField"_s, u"Ana"_s) && root.click(u"startButton"_s);
    }
    if (scene == u"settings") {
        // The peer's message carries the group id of the facility key, so this works only after
        // configure().
        s.hearPeer(u"00112233aabbccdd"_s);
        return openSettings(root) && expand(root, u"soundSection"_s);
    }
    if (scene == u"settings-end") {
        // The result is kept before scrolling because scrollTo() reports nothing: a missing target
        // leaves the list where it is and does not fail the scene.
        const bool ok = openSettings(root) && expand(root, u"advancedSection"_s);
        scrollTo(root, u"historyTile"_s);
        return ok;
    }
    if (scene == u"computer") {
        const bool ok = openSettings(root) && expand(root, u"computerSection"_s);
        scrollTo(root, u"quitTile"_s);
        return ok;
    }
    if (scene == u"quit-confirm") {
        return openSettings(root) && expand(root, u"computerSection"_s) &&
               root.click(u"quitTile"_s) &&
               QTest::qWaitFor([&] { return root.isOpen(u"quitConfirm"_s); }, 2000);
    }
    if (scene == u"renew-confirm") {
        return openSettings(root) && expand(root, u"facilitySection"_s) &&
               root.click(u"facilityRenew"_s) &&
               QTest::qWaitFor([&] { return root.isOpen(u"renewConfirm"_s); }, 2000);
    }
    if (scene == u"join") {
        return openSettings(root) && expand(root, u"facilitySection"_s) &&
               root.click(u"facilityJoinOther"_s) &&
               QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000);
    }
    if (scene == u"facility") {
        s.hearPeer(u"00112233aabbccdd"_s);
        const bool ok = openSettings(root) && expand(root, u"facilitySection"_s);
        scrollTo(root, u"facilityQr"_s);
        return ok;
    }
    if (scene == u"join-error") {
        if (!openSettings(root) || !expand(root, u"facilitySection"_s) ||
            !root.click(u"facilityJoinOther"_s))
            return false;
        if (!QTest::qWaitFor([&] { return root.isOpen(u"joinDialog"_s); }, 2000))
            return false;
        // Three groups out of five, 12 characters instead of 20, so what is submitted is an
        // incomplete code.
        root.type(u"joinCodeField"_s, u"7M2K-9QWX-4HZD"_s);
        return root.click(u"joinSubmit"_s);
    }
    if (scene == u"targets-error") {
        const bool ok = openSettings(root) && expand(root, u"advancedSection"_s) &&
                        root.type(u"targetsField"_s, u"10.0.0.9, 10.0.0.256, front_desk"_s);
        scrollTo(root, u"targetsField"_s);
        return ok;
    }
    if (scene == u"port-error") {
        // A port has 16 bits, so 65535 is the highest and 70000 is out of range.
        const bool ok = openSettings(root) && expand(root, u"advancedSection"_s) &&
                        root.type(u"portField"_s, u"70000"_s);
        scrollTo(root, u"portField"_s);
        return ok;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as one, so 4 means no size was given and 5 means one was.
    if (args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr,
                     "usage: settings_screen_shot <scene> <en|es> <out.png> [<width>x<height>]\n");
        return 2;
    }
    // An argument of 1280x800 splits into 1280 and 800; without one the window is 1000 by 1000.
    const QStringList size =
        args.size() == 5 ? args.at(4).split(u'x') : QStringList{u"1000"_s, u"1000"_s};
    const QString& scene = args.at(1);
    ScreenServices s;
    // The prefix covers both first-run scenes, which need a device that has no name, location or
    // code yet.
    if (!scene.startsWith(u"first-run"))
        s.configure();
    // Set before the window is built, so the scene starts out in the wanted language.
    runTask(s.settings->update({.language = args.at(2)}));
    ShownRoot root(s, size.value(0).toInt(), size.value(1).toInt());
    if (!root.ok || !stage(scene, s, root)) {
        std::fprintf(stderr, "could not stage %s\n", qPrintable(scene));
        return 1;
    }
    QTest::qWait(400); // transitions and the ripple end
    const QImage shot = root.window.grabWindow();
    return shot.save(args.at(3)) ? 0 : 1;
}
