// A Qt generic plugin that the first-frame benchmark loads into the program it measures
// (QT_QPA_GENERIC_PLUGINS=firstframeprobe). It watches for the first Qt Quick window and, at
// its first frameSwapped, writes "first-frame <CLOCK_MONOTONIC ns>" to standard error, so the
// program itself stays unchanged.
#include <QCoreApplication>
#include <QGenericPlugin>
#include <QQuickWindow>

#include <time.h>

#include <atomic>
#include <cstdio>

namespace {

class FrameWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window && !_watched.contains(window)) {
            _watched.append(window);
            // Swaps happen on the render thread; report from there, once.
            connect(window, &QQuickWindow::frameSwapped, window, &FrameWatch::report,
                    Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report() {
        static std::atomic_flag reported;
        if (reported.test_and_set())
            return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "first-frame %lld\n",
                     static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
        std::fflush(stderr);
    }

    QList<QQuickWindow*> _watched;
};

class FirstFrameProbe : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "first_frame_probe.json")
public:
    QObject* create(const QString&, const QString&) override {
        auto* watch = new FrameWatch;
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

} // namespace

#include "first_frame_probe.moc"
