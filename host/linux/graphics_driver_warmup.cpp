#include "graphics_driver_warmup.h"

#include <QOpenGLContext>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

namespace {

constexpr char kSkipCheck[] = "QT_OPENGL_NO_SANITY_CHECK";

// Asks once, on the main thread, with the check switched off. Qt reads the switch at its first
// question about threaded rendering and keeps the answer; programs we start never see it.
bool threadedRenderingWithoutTheCheck() {
    const bool ours = !qEnvironmentVariableIsSet(kSkipCheck);
    if (ours)
        qputenv(kSkipCheck, "1");
    const bool threaded = QOpenGLContext::supportsThreadedOpenGL();
    if (ours)
        qunsetenv(kSkipCheck);
    return threaded;
}

} // namespace

GraphicsDriverWarmup::GraphicsDriverWarmup() {
    if (threadedRenderingWithoutTheCheck())
        _loaded = QtConcurrent::run([] {
            // Making a context loads the driver; the context itself is not needed.
            QOpenGLContext context;
            (void)context.create();
        });
}

GraphicsDriverWarmup::~GraphicsDriverWarmup() {
    _loaded.waitForFinished();
}

} // namespace velmora
