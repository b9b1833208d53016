/*
 * Gives every caller a DesktopLifecycle, whose start() finishes with the mesh's own and whose
 * sleepWake() completes at once.
 */
#include "platform_lifecycle.h"

#include "mesh/mesh_service.h"

namespace velmora {

std::unique_ptr<PlatformLifecycle> PlatformLifecycle::ofThisPlatform(MeshService& mesh) {
    return std::make_unique<DesktopLifecycle>(mesh);
}

QCoro::Task<> DesktopLifecycle::start() {
    co_await _mesh.start();
}

QCoro::Task<> DesktopLifecycle::sleepWake() {
    co_return;
}

} // namespace velmora
