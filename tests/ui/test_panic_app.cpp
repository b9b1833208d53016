/*
 * Drives the panic-button screens against a test device whose clock moves only when a test
 * advances it. Most tests create a UiDevice, show the root over it with Shown, feed in mesh
 * messages or settings changes, and then read QML properties by object name. Holds are stepped in
 * two moves: first the device clock, then the hold's own advance(), which takes up the new time.
 * Two tests skip the window and ask HomeView or AlarmView directly. Real waiting is left to what
 * Qt does by itself, such as exposing a window, laying out a frame or opening a popup.
 */
#include "ui/alarm_view.h"
#include "ui/hold_progress.h"
#include "ui/home_view.h"
#include "ui/root_view.h"

#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <QAccessible>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace velmora;

namespace {

// The whole root in an offscreen window of the given size.
struct Shown {
    // The device must outlive this object: the window shows its settings and mesh, and only a
    // reference is kept. Declaring the device first in a test gives that order, since locals are
    // destroyed in reverse.
    explicit Shown(UiDevice& device, int width = 1280, int height = 720) : device(device) {
        window.resize(width, height);
        ok = showRoot(window, *device.settings, *device.mesh, *device.preview,
                      [this] { ++resumes; });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    QObject* item(const char* name) { return named(window, QString::fromLatin1(name)); }
    QString text(const char* name) {
        QObject* o = item(name);
        // A missing item yields a readable placeholder instead of a crash, so the failed
        // comparison names what was not found.
        return o ? o->property("text").toString()
                 : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
    // The file name alone tells which screen the home loader holds, whatever folder or scheme the
    // URL has.
    QString homeSource() { return item("home")->property("source").toUrl().fileName(); }
    QQuickItem* alarmButton() { return qobject_cast<QQuickItem*>(item("alarmButton")); }
    // The loader's item is null while nothing is loaded, so a null result here means that no alarm
    // is shown.
    QObject* alarmView() {
        QObject* loader = item("alarmView");
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }
    // The search starts at the loaded alarm view, not at the window, so an item of the same name
    // on the screen beneath cannot be returned. Null means either no alarm view or no such item in
    // it.
    QObject* inAlarm(const char* name) {
        auto* view = qobject_cast<QQuickItem*>(alarmView());
        return view ? findItem(view, QString::fromLatin1(name)) : nullptr;
    }
    // Gives an empty string when the item is missing, so comparing with a non-empty text still
    // fails as it should.
    QString alarmText(const char* name) {
        QObject* o = inAlarm(name);
        return o ? o->property("text").toString() : QString();
    }
    // Puts the hold button's time in the test's hands.
    HoldProgress* holdOf(QQuickItem* button) {
        auto* hold = button->property("progress").value<HoldProgress*>();
        // From here on the hold measures time by the device's clock. The callback keeps a pointer
        // to this object, so the button must not be stepped after Shown is gone.
        hold->setClock([this] { return device.clock.nowMs(); });
        return hold;
    }
    // A point 2 pixels in from the button's top left, in scene coordinates. It lies inside the
    // square but outside a circle drawn in it: on a 300-pixel button it is about 209 pixels from
    // the centre, while the circle's radius is 150. Presses here show that the whole square
    // responds.
    QPoint corner(QQuickItem* button) { return button->mapToScene(QPointF(2, 2)).toPoint(); }

    UiDevice& device;
    QQuickWindow window;
    int resumes = 0;
    bool ok = false;
};

TEST(PanicApp, HomeIsTheSetupUntilConfiguredOnEveryRebuild) {
    UiDevice device;
    Shown shown(device);
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.homeSource(), QStringLiteral("HomeScreen.qml"));
    EXPECT_EQ(shown.text("deviceLine"), QStringLiteral("Ana · Room 12"));

    // The change carries the name alone. The place is left as it was, which is why "Room 12" is
    // back in the device line once a name is set again.
    SettingsChange noName;
    noName.name = QString();
    device.update(noName);
    EXPECT_EQ(shown.homeSource(), QStringLiteral("SettingsScreen.qml"));

    SettingsChange named;
    named.name = QStringLiteral("Bo");
    device.update(named);
    EXPECT_EQ(shown.homeSource(), QStringLiteral("HomeScreen.qml"));
    EXPECT_EQ(shown.text("deviceLine"), QStringLiteral("Bo · Room 12"));
}

TEST(PanicApp, LayoutBreaksAt760PixelsOfBody) {
    // The body keeps a 16-pixel margin on each side of the window.
    const struct {
        // Width of the button in pixels, compared exactly.
        int bodyWidth;
        double buttonSize;
        bool wide;
    } cases[] = {{760, 230, false}, {761, 300, true}, {500, 230, false}, {1248, 300, true}};
    for (const auto& c : cases) {
        UiDevice device;
        // Adding both margins turns the body width into a window width: a body of 760 needs a
        // window of 792 and is still narrow, while 761 needs 793 and is the first wide one.
        Shown shown(device, c.bodyWidth + 32, 720);
        QQuickItem* button = shown.alarmButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->width(), c.buttonSize) << c.bodyWidth;
        QObject* column = shown.item("statusColumn");
        // Wide: status beside the button; narrow: status above it.
        const QPointF at = qobject_cast<QQuickItem*>(column)->mapToScene({0, 0});
        const QPointF buttonAt = button->mapToScene({0, 0});
        // The button counts as beside the column when its left edge is past the column's right
        // edge, with one pixel allowed for rounding. In the narrow layout the two overlap
        // horizontally, so the comparison is false.
        EXPECT_EQ(buttonAt.x() > at.x() + qobject_cast<QQuickItem*>(column)->width() - 1, c.wide)
            << c.bodyWidth;
    }
}

// The mesh reports every second; the device list is handed on only when a row changes.
TEST(HomeViewRows, AreHandedOnOnlyWhenARowChanges) {
    UiDevice device;
    HomeView view;
    view.setMesh(device.mesh.get());
    view.setSettings(device.settings.get());
    // The spies are attached after the mesh and settings are set, so signals sent during that
    // set-up are not in the counts below.
    QSignalSpy rows(&view, &HomeView::rowsChanged);
    QSignalSpy changed(&view, &HomeView::changed);

    device.hello(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"));
    ASSERT_EQ(rows.count(), 1);
    ASSERT_EQ(view.rows().size(), 1);
    EXPECT_EQ(view.bannerText(), QStringLiteral("Connected · 1 device online"));

    // A change that leaves every row as it was: the rest of the view follows, the list does not.
    SettingsChange drill;
    drill.drill = true;
    device.update(drill);
    device.hello(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"));
    // The settings change and the repeated hello add to the general signal, while the row count
    // stays at 1. That proves the view was refreshed and the list was held back on purpose, not
    // simply missed.
    EXPECT_GT(changed.count(), 1);
    EXPECT_EQ(view.buttonLabel(), Strings().drillButton());
    EXPECT_EQ(rows.count(), 1);

    // A new name alone is no change to the mesh: it shows with the next report (every second
    // from the mesh; here a settings change).
    device.hello(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bob"));
    drill.drill = false;
    device.update(drill);
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(view.rows().at(0).toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("Bob"));
    device.hello(QStringLiteral("c0c0c0c0c0c0c0c0"), QStringLiteral("Cy"));
    // A device not heard before is a change to the mesh by itself, so the third signal comes at
    // once, with no settings change to carry it.
    EXPECT_EQ(rows.count(), 3);
    EXPECT_EQ(view.rows().size(), 2);
    EXPECT_EQ(view.bannerText(), QStringLiteral("Connected · 2 devices online"));
}

TEST(PanicApp, BannerAndButtonFollowPeersDrillAndLanguage) {
    UiDevice device;
    Shown shown(device);
    QObject* banner = shown.item("banner");
    ASSERT_NE(banner, nullptr);
    // With no peer heard the banner is a red warning; the first hello below turns it green and
    // hides the waiting line.
    EXPECT_EQ(banner->property("color").value<QColor>(), QColor(0xB7, 0x1C, 0x1C));
    EXPECT_EQ(shown.text("bannerText"),
              QStringLiteral("No other devices found. An alarm from here may reach nobody."));
    EXPECT_TRUE(shown.item("waiting")->property("visible").toBool());

    device.hello(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"));
    EXPECT_EQ(banner->property("color").value<QColor>(), QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(shown.text("bannerText"), QStringLiteral("Connected · 1 device online"));
    EXPECT_EQ(shown.item("deviceRows")->property("count").toInt(), 1);
    EXPECT_FALSE(shown.item("waiting")->property("visible").toBool());

    QQuickItem* button = shown.alarmButton();
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("Quorvik"));
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0x15, 0x65, 0xC0));
    SettingsChange drill;
    drill.drill = true;
    device.update(drill);
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("DRILL"));
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0xB8, 0x4D, 0x00));

    // Only the language is set here. Drill mode stays on from the update before, so the Spanish
    // label expected is the drill's.
    SettingsChange spanish;
    spanish.language = QStringLiteral("es");
    device.update(spanish);
    EXPECT_EQ(shown.text("bannerText"), QStringLiteral("Conectado · 1 equipo en línea"));
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("SIMULACRO"));
    EXPECT_EQ(button->property("sublabel").toString(), QStringLiteral("mantén 1 segundo"));
}

TEST(PanicApp, ClockWarningShowsWhileTheMeshSaysSo) {
    UiDevice device;
    Shown shown(device);
    EXPECT_FALSE(shown.item("clockWarning")->property("visible").toBool());
    // A hello sealed far in the past makes the mesh warn about clocks.
    Msg hello =
        device.message(MsgType::hello, QStringLiteral("c1c1c1c1c1c1c1c1"), QStringLiteral("Cy"));
    // The message is handed to the mesh directly so that its sealing time can be chosen: 600
    // seconds behind the device's clock.
    device.mesh->handle(
        {hello, QStringLiteral("198.18.0.3"), false, device.clock.now().addSecs(-600)});
    ASSERT_TRUE(device.mesh->clockWarning());
    EXPECT_TRUE(shown.item("clockWarning")->property("visible").toBool());
}

TEST(HoldButton, OnlyAFullHoldRaisesAndItRaisesOnce) {
    UiDevice device;
    Shown shown(device);
    QQuickItem* button = shown.alarmButton();
    HoldProgress* hold = shown.holdOf(button);
    const QPoint corner = shown.corner(button);

    // 0.9 s, released: nothing.
    QTest::mousePress(&shown.window, Qt::LeftButton, {}, corner);
    EXPECT_TRUE(hold->moving());
    // 900 of the 1000 ms needed. The release that follows must start the run back and not finish
    // the hold.
    device.clock.advance(std::chrono::milliseconds(900));
    hold->advance();
    QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, corner);
    // 200 ms are enough for the ring to run back from nine tenths to rest; until it gets there the
    // hold would still report that it is moving.
    device.clock.advance(std::chrono::milliseconds(200));
    hold->advance();
    EXPECT_FALSE(hold->moving());
    EXPECT_TRUE(device.mesh->alarms().isEmpty());

    // A press in the corner of the square, held far beyond the second: one alarm.
    QTest::mousePress(&shown.window, Qt::LeftButton, {}, corner);
    device.clock.advance(std::chrono::milliseconds(1000));
    hold->advance();
    // The alarm is already raised at 1000 ms. Keeping the button down to 4000 ms checks that a
    // completed hold does not fire again before it is released.
    device.clock.advance(std::chrono::milliseconds(3000));
    hold->advance();
    QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, corner);
    ASSERT_EQ(device.mesh->alarms().size(), 1);
    EXPECT_TRUE(device.mesh->alarms().first().mine);
}

// Space or Enter held while the button has the focus is a hold of the same length as the
// pointer's; the key's auto-repeat is no new press, and losing the focus lets go.
TEST(HoldButton, AKeyHeldDownHoldsItAsThePointerDoes) {
    UiDevice device;
    Shown shown(device);
    QQuickItem* button = shown.alarmButton();
    HoldProgress* hold = shown.holdOf(button);
    EXPECT_TRUE(button->activeFocusOnTab());
    button->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasActiveFocus());
    const auto repeat = [&](Qt::Key key) {
        // QTest::keyPress sends a first press, so a repeat has to be built by hand; the last
        // argument marks the event as auto-repeat. sendEvent delivers it before returning, so the
        // next line already sees its effect.
        QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&shown.window, &again);
    };
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // Let go after 0.9 s: nothing, and the ring runs back.
        QTest::keyPress(&shown.window, key);
        EXPECT_TRUE(hold->moving()) << key;
        device.clock.advance(std::chrono::milliseconds(900));
        hold->advance();
        // The repeat arrives at 900 ms, just before the release. Taken as a press of its own it
        // would disturb a hold that is about to be let go.
        repeat(key);
        QTest::keyRelease(&shown.window, key);
        device.clock.advance(std::chrono::milliseconds(200));
        hold->advance();
        EXPECT_FALSE(hold->moving()) << key;
        EXPECT_EQ(hold->value(), 0.0) << key;
        EXPECT_TRUE(device.mesh->alarms().isEmpty()) << key;
    }
    // Held through a full second, the repeats between: one alarm.
    QTest::keyPress(&shown.window, Qt::Key_Space);
    // Ten steps of 100 ms make the full 1000 ms, with a repeat after each. If a repeat started the
    // hold over, no stretch would be longer than 100 ms and no alarm would be raised.
    for (int step = 0; step < 10; ++step) {
        device.clock.advance(std::chrono::milliseconds(100));
        hold->advance();
        repeat(Qt::Key_Space);
    }
    // Another 2000 ms with the key still down must not add a second alarm.
    device.clock.advance(std::chrono::milliseconds(2000));
    hold->advance();
    QTest::keyRelease(&shown.window, Qt::Key_Space);
    ASSERT_EQ(device.mesh->alarms().size(), 1);
    // A shown alarm covers the button and takes the keys, so it has to go before the button can be
    // given the focus and held again.
    for (const ActiveAlarm& alarm : device.mesh->alarms())
        device.mesh->clearAlarm(alarm.id);

    // The focus goes elsewhere during a hold: as a release.
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyPress(&shown.window, Qt::Key_Space);
    device.clock.advance(std::chrono::milliseconds(500));
    hold->advance();
    // No key release is sent in this part, so the run back to 0 can only come from losing the
    // focus. The hold was at 500 of 1000 ms.
    button->setFocus(false);
    device.clock.advance(std::chrono::milliseconds(200));
    hold->advance();
    EXPECT_FALSE(hold->moving());
    EXPECT_EQ(hold->value(), 0.0);
}

TEST(HoldButton, ALostPointerRewinds) {
    UiDevice device;
    Shown shown(device);
    QQuickItem* button = shown.alarmButton();
    HoldProgress* hold = shown.holdOf(button);
    QTest::mousePress(&shown.window, Qt::LeftButton, {}, shown.corner(button));
    device.clock.advance(std::chrono::milliseconds(500));
    hold->advance();
    // The window loses the pointer: the grab is cancelled.
    QQuickItem* grabber = shown.window.mouseGrabberItem();
    ASSERT_NE(grabber, nullptr);
    // This takes the grab away without a release event, so the hold has to react to the cancelled
    // grab itself. If it did not, it would stay in progress with nothing left to end it.
    grabber->ungrabMouse();
    device.clock.advance(std::chrono::milliseconds(200));
    hold->advance();
    EXPECT_FALSE(hold->moving());
    EXPECT_EQ(hold->value(), 0.0);
    EXPECT_TRUE(device.mesh->alarms().isEmpty());
}

TEST(HoldButton, RingAndDiscKeepTheirProportions) {
    UiDevice device;
    Shown shown(device);
    device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                     QStringLiteral("Gym"));
    QObject* clear = shown.inAlarm("clearButton");
    ASSERT_NE(clear, nullptr);
    // The clear button is the small case of the hold button. At 150 pixels the ring's line is 6 %
    // of the width (9) and the disc 84 % (126), so a change to either ratio shows up here.
    EXPECT_EQ(clear->property("width").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(
        clear->findChild<QObject*>(QStringLiteral("ring"))->property("lineWidth").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(
        clear->findChild<QObject*>(QStringLiteral("disc"))->property("diameter").toDouble(), 126.0);
}

TEST(AlarmLayer, EmptyUntilAnAlarmAndIncomingWinsOverOwn) {
    UiDevice device;
    Shown shown(device);
    EXPECT_EQ(shown.alarmView(), nullptr);

    (void)device.mesh->raiseAlarm();
    ASSERT_NE(shown.alarmView(), nullptr);
    EXPECT_EQ(shown.alarmText("alarmSent"), QStringLiteral("ALARM SENT"));

    // The second alarm gets a later time than the first, so the two are not raised at the same
    // instant.
    device.clock.advance(std::chrono::milliseconds(1000));
    // The message has no place, which the view shows as a question mark. The incoming alarm takes
    // the main view although the device's own is older, and the own one moves to the "also active"
    // line.
    device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"), QString());
    EXPECT_EQ(shown.alarmText("headline"), QStringLiteral("ALARM"));
    EXPECT_EQ(shown.alarmText("place"), QStringLiteral("?"));
    EXPECT_EQ(shown.alarmText("from"), QStringLiteral("from Bo"));
    EXPECT_EQ(shown.alarmText("alsoActive"), QStringLiteral("Also active: Room 12 (Ana)"));
    QObject* drillBanner = shown.inAlarm("drillBanner");
    // The banner text sits inside a strip, and it is the strip that is shown or hidden, so the
    // parent's property is read.
    EXPECT_FALSE(drillBanner->parent()->property("visible").toBool());

    // Both alarms must be cleared before the view goes; one left over would keep it loaded.
    for (const ActiveAlarm& a : device.mesh->alarms())
        device.mesh->clearAlarm(a.id);
    EXPECT_EQ(shown.alarmView(), nullptr);
}

// WCAG contrast of a text colour (its alpha laid over the background) against the background.
double contrast(const QColor& text, const QColor& background) {
    // Turns an sRGB channel from 0 to 1 into linear light: a straight line near black, a power
    // curve above it. Luminance is a weighted sum of linear values, so this has to come first.
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](double r, double g, double b) {
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const double a = text.alphaF();
    // The alpha is mixed in on the encoded channels, as the screen does it, and only the result is
    // made linear. White at half alpha on black gives 0.5 per channel, a luminance of about 0.214
    // and a contrast of about 5.3.
    const double fg = luminance(text.redF() * a + background.redF() * (1 - a),
                                text.greenF() * a + background.greenF() * (1 - a),
                                text.blueF() * a + background.blueF() * (1 - a));
    const double bg = luminance(background.redF(), background.greenF(), background.blueF());
    // The lighter of the two goes on top, so the order of the colours does not matter. The result
    // runs from 1 for equal colours to 21 for black and white: 1.05 / 0.05.
    return (std::max(fg, bg) + 0.05) / (std::min(fg, bg) + 0.05);
}

// Every text of the alarm views against its background, at the flash's lightest moment (the
// flash only darkens, which raises the contrast of light text).
TEST(AlarmLayer, TextsStandOutAtLeastFourAndAHalfToOne) {
    const char* incomingTexts[] = {"headline", "notReal", "place", "from", "since", "clearHint"};
    for (const bool drill : {false, true}) {
        SCOPED_TRACE(drill ? "drill" : "real alarm");
        // A fresh device and window for each round, so the real alarm is not still active when the
        // drill is shown.
        UiDevice device;
        Shown shown(device);
        device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                         QStringLiteral("Gym"), drill);
        const QColor base = shown.alarmView()->property("base").value<QColor>();
        for (const char* name : incomingTexts) {
            QObject* text = shown.inAlarm(name);
            ASSERT_NE(text, nullptr) << name;
            const QColor color = text->property("color").value<QColor>();
            // The ratio is printed whether it passes or not, so a text that is close to the limit
            // can be seen in the log.
            std::printf("[ contrast ] %s %s %s on %s: %.2f\n", drill ? "drill" : "alarm", name,
                        qPrintable(color.name(QColor::HexArgb)), qPrintable(base.name()),
                        contrast(color, base));
            EXPECT_GE(contrast(color, base), 4.5) << name;
        }
    }
    UiDevice device;
    // Both devices are heard before the alarm is raised, which makes them expected. Without them
    // the sent view would have no missing names to measure.
    device.hello(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"));
    device.hello(QStringLiteral("c1c1c1c1c1c1c1c1"), QStringLiteral("Cy"));
    Shown shown(device);
    const ActiveAlarm mine = device.mesh->raiseAlarm();
    const QColor navy = shown.alarmView()->property("color").value<QColor>();
    // The colour is read anew at each call, so the same name can be checked again after the view
    // has changed. The item must exist, as it is used without a null check.
    auto check = [&](const char* name) {
        const QColor color = shown.inAlarm(name)->property("color").value<QColor>();
        std::printf("[ contrast ] sent %s %s on %s: %.2f\n", name,
                    qPrintable(color.name(QColor::HexArgb)), qPrintable(navy.name()),
                    contrast(color, navy));
        EXPECT_GE(contrast(color, navy), 4.5) << name;
    };
    // "received" is measured here while nobody has acknowledged, and again at the end after Bo
    // has, because its colour changes between the two.
    for (const char* name : {"alarmSent", "place", "since", "received", "cancelHint"})
        check(name);
    // The heading and the names belong to the acknowledgement list, whose rows are looked up only
    // once the layout has been done.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(&shown.window));
    check("notAckedHeading");
    check("ackName");
    device.ack(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"), mine.id);
    check("received");
}

TEST(AlarmLayer, DrillFlashesOrangeWithItsBannerAndMuteHides) {
    UiDevice device;
    Shown shown(device);
    device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                     QStringLiteral("Gym"), true);
    QObject* view = shown.alarmView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->property("base").value<QColor>(), QColor(0xA8, 0x43, 0x00));
    QObject* banner = shown.inAlarm("drillBanner");
    EXPECT_EQ(banner->property("text").toString(), QStringLiteral("DRILL · TEST ONLY"));
    EXPECT_TRUE(banner->parent()->property("visible").toBool());
    EXPECT_EQ(shown.alarmText("headline"), QStringLiteral("DRILL"));
    EXPECT_EQ(shown.inAlarm("headline")->property("color").value<QColor>(),
              QColor(0xFF, 0xEB, 0x3B));
    EXPECT_EQ(shown.alarmText("notReal"), QStringLiteral("not a real alarm"));
    EXPECT_TRUE(shown.inAlarm("notReal")->property("visible").toBool());

    auto* mute = qobject_cast<QQuickItem*>(shown.inAlarm("muteButton"));
    ASSERT_NE(mute, nullptr);
    ASSERT_TRUE(mute->isVisible());
    // The click is aimed at the middle of the button, converted to scene coordinates because QTest
    // takes positions in the window.
    QTest::mouseClick(&shown.window, Qt::LeftButton, {},
                      mute->mapToScene({mute->width() / 2, mute->height() / 2}).toPoint());
    EXPECT_TRUE(device.mesh->alarms().first().muted);
    // Muting hides only the button. The alarm is still active, so the view has to stay until it is
    // cleared.
    EXPECT_FALSE(mute->isVisible());
    EXPECT_NE(shown.alarmView(), nullptr);
}

TEST(AlarmLayer, MuteAndClearStackInANarrowWindow) {
    const struct {
        int width;
        bool sideBySide;
    } cases[] = {{1280, true}, {340, true}, {320, false}};
    for (const auto& c : cases) {
        UiDevice device;
        Shown shown(device, c.width, 720);
        device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                         QStringLiteral("Gym"));
        auto* mute = qobject_cast<QQuickItem*>(shown.inAlarm("muteButton"));
        auto* clear = qobject_cast<QQuickItem*>(shown.inAlarm("clearButton"));
        ASSERT_TRUE(mute && clear);
        // The layout settles on the frame after the alarm's popup opens.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&shown.window));
        EXPECT_EQ(mute->width(), 110.0);
        EXPECT_EQ(clear->width(), 150.0);
        const QPointF m = mute->mapToScene({0, 0});
        const QPointF k = clear->mapToScene({0, 0});
        // Clear is beside mute when it starts at least one mute width and the 32-pixel gap to the
        // right, that is 142 pixels. The next line asks the same downwards. Checking both, each
        // against its own expectation, also catches a layout that is neither in a row nor stacked.
        EXPECT_EQ(k.x() >= m.x() + 110 + 32, c.sideBySide) << c.width;
        EXPECT_EQ(k.y() >= m.y() + 110 + 32, !c.sideBySide) << c.width;
    }
}

TEST(AlarmLayer, SentViewCountsAcknowledgementsAndNamesWhoHasNotGotIt) {
    UiDevice device;
    // Heard before the raise, so that both are among the devices the alarm expects: the "of 2"
    // below.
    device.hello(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"));
    device.hello(QStringLiteral("c1c1c1c1c1c1c1c1"), QStringLiteral("Cy"));
    Shown shown(device);
    const ActiveAlarm mine = device.mesh->raiseAlarm();
    EXPECT_EQ(shown.alarmText("received"), QStringLiteral("Received by 0 of 2 devices"));
    EXPECT_EQ(shown.inAlarm("received")->property("color").value<QColor>(),
              QColor(0xFF, 0xA7, 0x26));

    device.ack(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"), mine.id);
    EXPECT_EQ(shown.alarmText("received"), QStringLiteral("Received by 1 of 2 devices"));
    EXPECT_EQ(shown.inAlarm("received")->property("color").value<QColor>(),
              QColor(0x66, 0xBB, 0x6A));
    // This is the C++ object behind the layer, not the loaded QML item that shown.alarmView()
    // returns. It gives the names as lists, with no need to read them from the screen.
    auto* view = shown.item("alarmLayer")->property("view").value<AlarmView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ackNames(), QStringList{QStringLiteral("Bo")});
    EXPECT_EQ(view->missingNames(), QStringList{QStringLiteral("Cy")});
    // One row for Bo, who has it, and one for Cy, who has not; the heading between them is not
    // counted.
    EXPECT_EQ(shown.inAlarm("ackList")->property("count").toInt(), 2);
    // Who has not got it reads as large as who has.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(&shown.window));
    auto* list = qobject_cast<QQuickItem*>(shown.inAlarm("ackList"));
    QList<QQuickItem*> rows;
    // Walks the visual children, since list rows hang in the item tree and more than one has the
    // same name. It is a std::function because a lambda held in auto cannot call itself by name.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("ackName"))
            rows.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(list);
    ASSERT_EQ(rows.size(), 2);
    for (QQuickItem* row : rows) {
        EXPECT_EQ(row->property("font").value<QFont>().pixelSize(), 18);
        EXPECT_EQ(row->property("color").value<QColor>(), QColor(Qt::white));
        // An item's opacity is multiplied by its parent's, so dimming either of them would make a
        // name paler even though its colour is still white.
        EXPECT_EQ(row->opacity() * row->parentItem()->opacity(), 1.0);
    }
}

// The raiser's figures as its mesh sees them: offline peers stay expected, an acknowledgement
// counts however late it comes, and muting on a receiver changes nothing here.
TEST(SentFigures, FollowTheAlarmsExpectedDevices) {
    const QString bo = QStringLiteral("b0b0b0b0b0b0b0b0");
    const QString cy = QStringLiteral("c1c1c1c1c1c1c1c1");
    const QString di = QStringLiteral("d2d2d2d2d2d2d2d2");
    // One moment in a case: time passes, messages come in, and then the count and the missing
    // names are compared.
    struct Step {
        qint64 afterMs;     // from the previous step
        QStringList acks;   // acknowledgements heard at this step
        QStringList hellos; // other messages heard
        QString received;
        QStringList missing;
    };
    // The first case goes offline by silence: Cy is last heard before the raise, so after 7
    // seconds the name gets its mark, while Bo is heard again at that step and stays plain. The
    // total remains 2. In the second case the same devices acknowledge twice and are still counted
    // once. In the last, Di's answer raises the total from 2 to 3, and it stays there after 8
    // seconds of silence.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"offline without an acknowledgement",
         {{0,
           {},
           {},
           QStringLiteral("Received by 0 of 2 devices"),
           {QStringLiteral("Bo"), QStringLiteral("Cy")}},
          {7'000,
           {},
           {bo},
           QStringLiteral("Received by 0 of 2 devices"),
           {QStringLiteral("Bo"), QStringLiteral("Cy (offline)")}}}},
        {"muted on the receiver: still acknowledging, still received",
         {{0, {bo, cy}, {}, QStringLiteral("Received by 2 of 2 devices"), {}},
          {3'000, {bo, cy}, {}, QStringLiteral("Received by 2 of 2 devices"), {}}}},
        {"a late acknowledgement counts",
         {{0,
           {},
           {},
           QStringLiteral("Received by 0 of 2 devices"),
           {QStringLiteral("Bo"), QStringLiteral("Cy")}},
          {9'000,
           {},
           {bo},
           QStringLiteral("Received by 0 of 2 devices"),
           {QStringLiteral("Bo"), QStringLiteral("Cy (offline)")}},
          {1'000,
           {cy},
           {bo},
           QStringLiteral("Received by 1 of 2 devices"),
           {QStringLiteral("Bo")}}}},
        {"acknowledged, then offline: still received",
         {{0, {bo}, {}, QStringLiteral("Received by 1 of 2 devices"), {QStringLiteral("Cy")}},
          {8'000,
           {},
           {},
           QStringLiteral("Received by 1 of 2 devices"),
           {QStringLiteral("Cy (offline)")}}}},
        {"an acknowledger not online at the raise joins the set for good",
         {{0,
           {di},
           {},
           QStringLiteral("Received by 1 of 3 devices"),
           {QStringLiteral("Bo"), QStringLiteral("Cy")}},
          {8'000,
           {},
           {},
           QStringLiteral("Received by 1 of 3 devices"),
           {QStringLiteral("Bo (offline)"), QStringLiteral("Cy (offline)")}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        device.hello(bo, QStringLiteral("Bo"));
        device.hello(cy, QStringLiteral("Cy"));
        // The view object is used without a window; the texts and names compared here are made in
        // C++.
        AlarmView view;
        view.setMesh(device.mesh.get());
        // The expected set is fixed by who is online now, Bo and Cy. Their hellos must stay above
        // this line, and Di's below it.
        const ActiveAlarm mine = device.mesh->raiseAlarm();
        // A device first heard after the raise is not expected unless it answers.
        device.hello(di, QStringLiteral("Di"));
        const QHash<QString, QString> nameOf{
            {bo, QStringLiteral("Bo")}, {cy, QStringLiteral("Cy")}, {di, QStringLiteral("Di")}};
        for (const Step& step : c.steps) {
            // The clock moves before the messages are delivered, so a device heard in this step
            // counts as heard at the new time.
            device.clock.advance(std::chrono::milliseconds(step.afterMs));
            for (const QString& from : step.hellos)
                device.hello(from, nameOf.value(from));
            for (const QString& from : step.acks)
                device.ack(from, nameOf.value(from), mine.id);
            // A device goes offline by time alone, and a step such as the 8-second ones brings no
            // message that could tell the view. The signal is sent by hand to stand in for it.
            Q_EMIT device.mesh->changed(); // as the tick does every second
            EXPECT_EQ(view.receivedText(), step.received) << step.afterMs;
            EXPECT_EQ(view.missingNames(), step.missing) << step.afterMs;
        }
    }
}

TEST(AlarmLayer, EveryDeviceSaysWhoClearedItForTenSeconds) {
    UiDevice raiser;
    // The two devices are not connected: each message between them is built and handed over by the
    // test. They differ in language, so each must word the same event in its own.
    UiDevice receiver(QStringLiteral("es"), QStringLiteral("Bea"), QStringLiteral("Patio"));
    Shown atRaiser(raiser);
    Shown atReceiver(receiver);
    const ActiveAlarm mine = raiser.mesh->raiseAlarm();
    receiver.hand([&] {
        // The alarm is made to come from the raiser, with the raiser's device id and the same
        // alarm id. The shared id is what lets the later clear find the alarm on the other device.
        Msg msg =
            receiver.message(MsgType::alarm, raiser.settings->deviceId(), QStringLiteral("Ana"));
        msg.alarmId = mine.id;
        return msg;
    }());
    ASSERT_NE(atReceiver.alarmView(), nullptr);

    // The receiver clears; the raiser hears the clear.
    receiver.mesh->clearAlarm(mine.id);
    // Clearing on the receiver reaches the raiser only through this message, which carries the
    // receiver's id and name as its sender.
    Msg clear =
        raiser.message(MsgType::clear, receiver.settings->deviceId(), QStringLiteral("Bea"));
    clear.alarmId = mine.id;
    raiser.hand(clear);
    // Each expected time comes from that device's own clock, in local time and to the minute, as
    // in the line on the screen.
    const QString at = raiser.clock.now().toLocalTime().toString(QStringLiteral("HH:mm"));
    const QString atEs = receiver.clock.now().toLocalTime().toString(QStringLiteral("HH:mm"));
    // On both devices the alarm view is gone and the notice has taken its place, also on the one
    // that did the clearing.
    for (Shown* shown : {&atRaiser, &atReceiver}) {
        EXPECT_EQ(shown->alarmView(), nullptr);
        QObject* notice = shown->item("clearedNotice");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->property("visible").toBool());
    }
    EXPECT_EQ(atRaiser.text("clearedLine"), QStringLiteral("Cleared by Bea at ") + at);
    EXPECT_EQ(atReceiver.text("clearedLine"), QStringLiteral("Apagada por Bea a las ") + atEs);
    EXPECT_EQ(raiser.history->entries().first().clearedBy, QStringLiteral("Bea"));

    // The alarm button beneath works while the line shows.
    QQuickItem* button = atRaiser.alarmButton();
    HoldProgress* hold = atRaiser.holdOf(button);
    // The clock does not move between press and release, so the hold starts but raises nothing
    // that would cover the notice.
    QTest::mousePress(&atRaiser.window, Qt::LeftButton, {}, atRaiser.corner(button));
    EXPECT_TRUE(hold->moving());
    QTest::mouseRelease(&atRaiser.window, Qt::LeftButton, {}, atRaiser.corner(button));

    // The notice still shows at 9.9 seconds and is gone at exactly 10.0, so the limit itself is
    // already outside. The signal after each step makes the view look at the clock again.
    raiser.clock.advance(std::chrono::milliseconds(9'900));
    Q_EMIT raiser.mesh->changed();
    EXPECT_TRUE(atRaiser.item("clearedNotice")->property("visible").toBool());
    raiser.clock.advance(std::chrono::milliseconds(100));
    Q_EMIT raiser.mesh->changed();
    EXPECT_FALSE(atRaiser.item("clearedNotice")->property("visible").toBool());
}

TEST(AlarmLayer, SinceCountsFromTheRaiseTimeInTheId) {
    UiDevice device;
    Shown shown(device);
    // Heard 10 s after it was raised.
    const QString id = device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                                        QStringLiteral("Gym"), false, 10'000);
    auto* view = shown.item("alarmLayer")->property("view").value<AlarmView*>();
    ASSERT_NE(view, nullptr);
    // Two times are kept apart: the view counts from the raise time in the id, while the mesh's
    // raisedAt is the moment this device first heard the alarm. Using one for the other would make
    // the "since" text 10 seconds short.
    EXPECT_EQ(view->raisedAt().toMSecsSinceEpoch(), device.clock.nowMs() - 10'000);
    EXPECT_EQ(device.mesh->alarm(id)->raisedAt, device.clock.now()) << "first heard, for order";
}

TEST(AlarmLayer, HintsAreReadableAndALongPlaceWrapsBeforeItShrinks) {
    const QString longPlace = QStringLiteral("Sala de profesores del segundo piso, ala norte");
    for (const QSize size : {QSize(1280, 800), QSize(1024, 600)}) {
        UiDevice device;
        Shown shown(device, size.width(), size.height());
        device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"), longPlace);
        ASSERT_TRUE(QQuickTest::qWaitForPolish(&shown.window));
        QObject* hint = shown.inAlarm("clearHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->property("text").toString(), QStringLiteral("hold 3 s · for everyone"));
        EXPECT_GE(hint->property("font").value<QFont>().pixelSize(), 18);
        QObject* place = shown.inAlarm("place");
        // More than one line proves that the name wraps, at most three that it does not fill the
        // view, and the check for truncation that it is shown whole.
        const int lines = place->property("lineCount").toInt();
        EXPECT_GE(lines, 2) << size.width();
        EXPECT_LE(lines, 3) << size.width();
        EXPECT_FALSE(place->property("truncated").toBool()) << size.width();
        // Giant type: several times the from line's 24 px.
        auto* text = qobject_cast<QQuickItem*>(place);
        // The average height of a line stands for the type size after any shrinking. At the limit
        // of 60, three lines take 180 pixels.
        const double lineHeight = place->property("contentHeight").toDouble() / lines;
        EXPECT_GE(lineHeight, 60.0) << size.width() << " " << text->height();

        // An incoming alarm is shown in preference to the device's own, so it has to be cleared
        // before the sent view with its cancel hint can appear.
        for (const ActiveAlarm& a : device.mesh->alarms())
            device.mesh->clearAlarm(a.id);
        (void)device.mesh->raiseAlarm();
        QObject* cancelHint = shown.inAlarm("cancelHint");
        ASSERT_NE(cancelHint, nullptr);
        EXPECT_EQ(cancelHint->property("text").toString(), QStringLiteral("hold 3 s"));
        EXPECT_GE(cancelHint->property("font").value<QFont>().pixelSize(), 18);
    }
}

TEST(AlarmLayer, ClearIsHeldWithSpaceForThreeSecondsAndNamedForScreenReaders) {
    UiDevice device;
    Shown shown(device);
    const QString id = device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                                        QStringLiteral("Gym"));
    auto* view = qobject_cast<QQuickItem*>(shown.alarmView());
    ASSERT_NE(view, nullptr);
    // Asks for what a screen reader would be given: the role makes it an alert, and the name puts
    // headline, place and sender into one sentence.
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("ALARM: Gym. from Bo"));

    auto* mute = qobject_cast<QQuickItem*>(shown.inAlarm("muteButton"));
    auto* clear = qobject_cast<QQuickItem*>(shown.inAlarm("clearButton"));
    ASSERT_TRUE(mute && clear);
    // Checked before any key is sent: the focus must already be on mute when the alarm opens,
    // since the Tab steps below start from there.
    EXPECT_TRUE(mute->hasActiveFocus())
        << "the alarm view takes the keys, not "
        << (shown.window.activeFocusItem()
                ? shown.window.activeFocusItem()->metaObject()->className()
                : "nothing");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(mute)->text(QAccessible::Name),
              QStringLiteral("Mute this device"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name),
              QStringLiteral("CLEAR · hold 3 s · for everyone"));

    // Tab goes round the view's two controls, never to the screen beneath.
    QTest::keyClick(&shown.window, Qt::Key_Tab);
    EXPECT_TRUE(clear->hasActiveFocus());
    QTest::keyClick(&shown.window, Qt::Key_Tab);
    EXPECT_TRUE(mute->hasActiveFocus());
    QTest::keyClick(&shown.window, Qt::Key_Backtab);
    EXPECT_TRUE(clear->hasActiveFocus());
    // Brings the focus from clear back to mute, so that Return below presses mute and not the
    // clear button.
    QTest::keyClick(&shown.window, Qt::Key_Tab);

    // Mute acts on a single key press, unlike clear, which has to be held.
    QTest::keyClick(&shown.window, Qt::Key_Return);
    EXPECT_TRUE(device.mesh->alarm(id)->muted);
    EXPECT_TRUE(clear->hasActiveFocus()) << "the focus moves on from the hidden mute";
    // With mute hidden, clear is the only control left, so Tab comes back to it.
    QTest::keyClick(&shown.window, Qt::Key_Tab);
    EXPECT_TRUE(clear->hasActiveFocus());

    HoldProgress* hold = shown.holdOf(clear);
    QTest::keyPress(&shown.window, Qt::Key_Space);
    // Clear needs 3000 ms: at 2900 the alarm must still exist, and the next 100 must end it.
    device.clock.advance(std::chrono::milliseconds(2'900));
    hold->advance();
    EXPECT_TRUE(device.mesh->alarm(id).has_value()) << "not yet at 2.9 s";
    device.clock.advance(std::chrono::milliseconds(100));
    hold->advance();
    // Clearing the last alarm unloads the view the button belongs to, so neither clear nor hold is
    // used after this point.
    EXPECT_FALSE(device.mesh->alarm(id).has_value());
    QTest::keyRelease(&shown.window, Qt::Key_Space);
}

TEST(AlarmLayer, TakesThePointerOnlyWhileAnAlarmIsShown) {
    UiDevice device;
    Shown shown(device);
    QQuickItem* button = shown.alarmButton();
    HoldProgress* hold = shown.holdOf(button);
    // Taken before the alarm opens, and used for both presses, so the same spot in the window is
    // tried with and without the alarm.
    const QPoint corner = shown.corner(button);
    device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                     QStringLiteral("Gym"));
    QTest::mousePress(&shown.window, Qt::LeftButton, {}, corner);
    // The press lands on the alarm view above, and the button's hold never starts.
    EXPECT_FALSE(hold->moving());
    QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, corner);

    device.mesh->clearAlarm(device.mesh->alarms().first().id);
    ASSERT_EQ(shown.alarmView(), nullptr);
    QTest::mousePress(&shown.window, Qt::LeftButton, {}, corner);
    // The same press now reaches the button straight after clearing, with no wait in between: a
    // popup on its way out must not hold back the next alarm.
    EXPECT_TRUE(hold->moving());
    QTest::mouseRelease(&shown.window, Qt::LeftButton, {}, corner);
}

TEST(AlarmLayer, CoversTheWindowInAPopupOfTheOverlayOnlyWhileAnAlarmShows) {
    UiDevice device;
    Shown shown(device);
    QObject* popup = shown.item("alarmPopup");
    ASSERT_NE(popup, nullptr);
    // The window's overlay lies above its other content, so a popup parented there is not clipped
    // or covered by the screen that declares it.
    auto* overlay = popup->property("parent").value<QQuickItem*>();
    ASSERT_NE(overlay, nullptr);
    // The type is compared by name because Qt offers no public header for it.
    EXPECT_STREQ(overlay->metaObject()->className(), "QQuickOverlay");
    EXPECT_FALSE(popup->property("visible").toBool());

    device.alarmFrom(QStringLiteral("b0b0b0b0b0b0b0b0"), QStringLiteral("Bo"),
                     QStringLiteral("Gym"));
    // "opened" turns true only once the popup has finished opening, which takes some turns of the
    // event loop, so it is waited for before positions are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 2000));
    auto* layer = qobject_cast<QQuickItem*>(shown.item("alarmLayer"));
    ASSERT_NE(layer, nullptr);
    // Origin and size together show that the layer fills the window to its edges, with no margin
    // through which the screen beneath could be reached.
    EXPECT_EQ(layer->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_EQ(layer->width(), shown.window.width());
    EXPECT_EQ(layer->height(), shown.window.height());

    device.mesh->clearAlarm(device.mesh->alarms().first().id);
    // Closing may take some frames as well; the popup has to end up hidden, or it would stay over
    // the screen with nothing in it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, 2000));
}

} // namespace
