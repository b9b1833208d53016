// A Qt generic plugin that the alarm latency benchmark loads into `sondrel`
// (QT_QPA_GENERIC_PLUGINS=alarmprobe). On standard error, with CLOCK_MONOTONIC ns:
//   "takeover <ns>"   the window went full screen, the last step of the host's alarmStart;
//   "alarm-view <ns>" the first frame swapped with the alarm view on screen.
// The program itself stays unchanged.
#include <QCoreApplication>
#include <QGenericPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <time.h>

#include <atomic>
#include <cstdio>

namespace {

void report(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "%s %lld\n", what,
                 static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    std::fflush(stderr);
}

QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

class AlarmWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window && !_window) {
            _window = window;
            connect(window, &QWindow::windowStateChanged, this, [](Qt::WindowState state) {
                if (state == Qt::WindowFullScreen)
                    report("takeover");
            });
            // Before each frame, on this thread: the view sits in the window's items only
            // while its popup is open.
            connect(window, &QQuickWindow::afterAnimating, this, &AlarmWatch::checkView);
            // Swaps happen on the render thread.
            connect(
                window, &QQuickWindow::frameSwapped, window,
                [this] {
                    if (_viewAppeared.exchange(false))
                        report("alarm-view");
                },
                Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void checkView() {
        const QQuickItem* view = findItem(_window->contentItem(), QStringLiteral("alarmView"));
        const bool shown =
            view && view->isVisible() && view->property("item").value<QObject*>() != nullptr;
        if (shown && !_shown)
            _viewAppeared = true;
        _shown = shown;
    }

    QQuickWindow* _window = nullptr;
    bool _shown = false;
    std::atomic_bool _viewAppeared{false};
};

class AlarmProbe : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "alarm_probe.json")
public:
    QObject* create(const QString&, const QString&) override {
        auto* watch = new AlarmWatch;
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

} // namespace

#include "alarm_probe.moc"
