#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

class MeshService;

// What differs between platforms at start-up and on sleep and wake. Not the native host of
// host/: this is the app's side, deciding what the mesh does at those moments.
class PlatformLifecycle {
public:
    virtual ~PlatformLifecycle() = default;
    // Finishes once the platform's services run.
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> sleepWake() = 0;

    static std::unique_ptr<PlatformLifecycle> ofThisPlatform(MeshService& mesh);
};

// A desktop keeps the mesh running all the time: nothing to do on sleep and wake.
class DesktopLifecycle : public PlatformLifecycle {
public:
    explicit DesktopLifecycle(MeshService& mesh) : _mesh(mesh) {}
    QCoro::Task<> start() override;
    QCoro::Task<> sleepWake() override;

private:
    MeshService& _mesh;
};

} // namespace velmora
