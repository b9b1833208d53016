/*
 * Builds the desktop host, whose start-up step is to await the start of the mesh.
 */
#include "host_hooks.h"

#include "mesh/mesh_service.h"

namespace velmora {

std::unique_ptr<Host> Host::ofThisPlatform(MeshService& mesh) {
    return std::make_unique<DesktopHost>(mesh);
}

QCoro::Task<> DesktopHost::apply() {
    co_await _mesh.start();
}

QCoro::Task<> DesktopHost::sleepWake() {
    co_return;
}

} // namespace velmora
