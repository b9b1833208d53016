#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

class MeshService;

// What differs between platforms at start-up and on sleep and wake.
class Host {
public:
    virtual ~Host() = default;
    // Finishes once the platform's services run.
    virtual QCoro::Task<> apply() = 0;
    virtual QCoro::Task<> sleepWake() = 0;

    static std::unique_ptr<Host> ofThisPlatform(MeshService& mesh);
};

// A desktop keeps the mesh running all the time: nothing to do on sleep and wake.
class DesktopHost : public Host {
public:
    explicit DesktopHost(MeshService& mesh) : _mesh(mesh) {}
    QCoro::Task<> apply() override;
    QCoro::Task<> sleepWake() override;

private:
    MeshService& _mesh;
};

} // namespace velmora
