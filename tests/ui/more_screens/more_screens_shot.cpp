// Draws one scene of the sound picker, the history or the update dialog in a real window and
// saves it as a PNG:  more_screens_shot <scene> <en|es> <out.png> [<width>x<height>]
// Scenes: picker, history-empty, history, update-offer, update-not-here, update-downloading,
// update-installing, update-failed, update-install-failed. Run under an X server.
#include "more_fixture.h"
#include "update_scene.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime today(int hour, int minute) {
    return QDateTime(QDate(2026, 12, 18), QTime(hour, minute));
}

bool stageHistory(MoreScreens& app, bool filled) {
    if (filled) {
        AlarmHistory& h = *app.device.history;
        h.raised(today(8, 2), true, u"d1"_s, u"Gym"_s, false, u"Bo"_s);
        h.acked(u"d1"_s, u"Ana"_s);
        h.cleared(u"d1"_s, u"Bo"_s, today(8, 4));
        h.raised(today(11, 40), false, u"a1"_s, u"Front desk"_s, false, u"Cy"_s);
        h.acked(u"a1"_s, u"Ana"_s);
        h.acked(u"a1"_s, u"Di"_s);
        h.cleared(u"a1"_s, QString(), today(11, 52));
        h.raised(today(14, 7), false, u"a2"_s, u"Room 12"_s, true, u"Ana"_s);
    }
    return app.openHistory();
}

bool stageUpdate(UpdateScene& scene, const QString& scene_name) {
    const QString zipPath = u"/download/sondrel-1.3.0.zip"_s;
    if (scene_name == u"update-downloading")
        scene.f.site.put(zipPath,
                         {200, scene.zip.left(scene.zip.size() * 6 / 10), scene.zip.size()});
    if (scene_name == u"update-failed")
        scene.f.site.put(zipPath, {404, "gone"});
    // A folder where the installer script goes: the download passes, the installation fails.
    if (scene_name == u"update-install-failed" &&
        !QDir().mkpath(QDir(scene.f.dataDir).filePath(u"update/apply_update.sh"_s)))
        return false;
    // The offer alone is never downloaded, so it may announce a realistic size.
    if (!scene.offer(scene_name == u"update-offer" ? 50331648 : -1))
        return false;
    if (scene_name == u"update-not-here" && !QDir(scene.f.appDir).removeRecursively())
        return false;
    QTest::qWait(500); // the window manager has placed the window
    if (!scene.openDialog() && !scene.openDialog())
        return false;
    QTest::mouseMove(&scene.window, QPoint(5, scene.window.height() - 5)); // no hover tooltip
    if (scene_name == u"update-offer" || scene_name == u"update-not-here")
        return true;
    if (!scene.click(u"updateNow"_s))
        return false;
    using Phase = UpdateDialogState::Phase;
    if (scene_name == u"update-downloading")
        return QTest::qWaitFor([&] { return scene.state()->percent() >= 50; }, 10000);
    if (scene_name == u"update-installing")
        return QTest::qWaitFor([&] { return scene.state()->phase() == Phase::Installing; }, 10000);
    return QTest::qWaitFor([&] { return scene.state()->phase() == Phase::Failed; }, 10000);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr,
                     "usage: more_screens_shot <scene> <en|es> <out.png> [<width>x<height>]\n");
        return 2;
    }
    const QStringList size = args.size() == 5 ? args.at(4).split(u'x') : QStringList();
    const auto sizeOr = [&size](int width, int height) {
        return size.isEmpty() ? QSize(width, height)
                              : QSize(size.value(0).toInt(), size.value(1).toInt());
    };
    const QString& scene = args.at(1);
    const QString& language = args.at(2);
    QImage shot;
    if (scene.startsWith(u"update-")) {
        UpdateScene s(language, QByteArray(2 << 20, 'x'), sizeOr(700, 500));
        if (!s.ok || !stageUpdate(s, scene))
            return std::fprintf(stderr, "could not stage %s\n", qPrintable(scene)), 1;
        // Downloading is caught at once, before the stalled transfer gives up.
        if (scene != u"update-downloading" && scene != u"update-installing")
            QTest::qWait(400);
        shot = s.window.grabWindow();
    } else {
        const QSize window = sizeOr(800, 900);
        MoreScreens s(language, window.width(), window.height());
        bool staged = s.ok;
        if (staged && scene == u"picker") {
            staged =
                s.openSoundPicker() && s.click(u"soundToggle_hilo"_s) &&
                QTest::qWaitFor([&] { return s.device.preview->playingId() == u"hilo"; }, 3000);
        } else if (staged && scene.startsWith(u"history")) {
            staged = stageHistory(s, scene == u"history");
        } else {
            staged = false;
        }
        if (!staged)
            return std::fprintf(stderr, "could not stage %s\n", qPrintable(scene)), 1;
        // No hover tooltip left behind.
        QTest::mouseMove(&s.window, QPoint(window.width() - 10, window.height() - 10));
        QTest::qWait(600); // transitions and the ripple end
        shot = s.window.grabWindow();
    }
    return shot.save(args.at(3)) ? 0 : 1;
}
