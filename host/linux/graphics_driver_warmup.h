#pragma once

#include <QFuture>

namespace velmora {

// Loads the OpenGL driver on a worker while the window and the services come up, so the
// render thread finds it in place. Qt's check of the driver for threaded rendering would load
// it on the main thread before the window could be made (about 35 ms of a 300 ms start here);
// the check is skipped, as it only turns threaded rendering off for Mesa older than 17 and
// for Chromium's remote GL. Made after the application object and gone before it.
class GraphicsDriverWarmup {
public:
    GraphicsDriverWarmup();
    // Waits for the worker: the driver must not be loading while the application goes.
    ~GraphicsDriverWarmup();

    GraphicsDriverWarmup(const GraphicsDriverWarmup&) = delete;
    GraphicsDriverWarmup& operator=(const GraphicsDriverWarmup&) = delete;

private:
    QFuture<void> _loaded;
};

} // namespace velmora
