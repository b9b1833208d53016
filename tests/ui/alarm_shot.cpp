// Draws one moment of an alarm in a real window and saves it as a PNG:
//   alarm_shot <scene> <en|es> <width>x<height> <out.png>
// Scenes: incoming, drill, sent-offline, cleared. Run under an X server.
#include "ui_fixture.h"

#include "ui/root_view.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kBo = u"b0b0b0b0b0b0b0b0"_s;
const QString kCy = u"c1c1c1c1c1c1c1c1"_s;
const QString kDi = u"d2d2d2d2d2d2d2d2"_s;

bool stage(UiDevice& device, const QString& scene, bool spanish) {
    // The elapsed line counts with the real clock; the sent alarm was raised 8 s ago.
    const qint64 raisedMs =
        QDateTime::currentMSecsSinceEpoch() - (scene == u"sent-offline" ? 8'000 : 0);
    device.clock.jump(std::chrono::milliseconds(raisedMs - device.clock.nowMs()));
    const QString place =
        spanish ? u"Sala de profesores, segundo piso"_s : u"Staff room, second floor"_s;
    if (scene == u"incoming" || scene == u"drill") {
        device.hello(kCy, u"Cy"_s);
        device.alarmFrom(kBo, u"Bo"_s, place, scene == u"drill", 12'000);
        return true;
    }
    if (scene == u"sent-offline") {
        device.hello(kBo, u"Bo"_s);
        device.hello(kCy, u"Cy"_s);
        device.hello(kDi, spanish ? u"Recepción"_s : u"Front desk"_s);
        const ActiveAlarm mine = device.mesh->raiseAlarm();
        device.ack(kBo, u"Bo"_s, mine.id);
        // Cy and the front desk go quiet; only Bo is heard on.
        device.clock.advance(std::chrono::seconds(8));
        device.hello(kBo, u"Bo"_s);
        Q_EMIT device.mesh->changed();
        return true;
    }
    if (scene == u"cleared") {
        device.hello(kBo, u"Bo"_s);
        const QString id = device.alarmFrom(kBo, u"Bo"_s, place);
        Msg clear = device.message(MsgType::clear, kBo, u"Bo"_s);
        clear.a = id;
        device.hand(clear);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList size = args.size() == 5 ? args.at(3).split(u'x') : QStringList();
    if (size.size() != 2) {
        std::fprintf(stderr, "usage: alarm_shot <scene> <en|es> <width>x<height> <out.png>\n");
        return 2;
    }
    const bool spanish = args.at(2) == u"es";
    UiDevice device(args.at(2), u"Ana"_s, spanish ? u"Salón 12"_s : u"Room 12"_s);
    QQuickWindow window;
    window.resize(size.at(0).toInt(), size.at(1).toInt());
    if (!showRoot(window, *device.settings, *device.mesh, *device.preview, [] {}))
        return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !stage(device, args.at(1), spanish))
        return std::fprintf(stderr, "could not stage %s\n", qPrintable(args.at(1))), 1;
    QTest::qWait(700);
    // A flashing view is taken at its base colour, the phase with the least contrast.
    QObject* loader = named(window, u"alarmView"_s);
    QObject* view = loader ? loader->property("item").value<QObject*>() : nullptr;
    if (view && view->property("flash").isValid())
        (void)QTest::qWaitFor([view] { return view->property("flash").toReal() < 0.05; }, 2000);
    return window.grabWindow().save(args.at(4)) ? 0 : 1;
}
