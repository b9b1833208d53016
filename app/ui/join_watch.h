#pragma once

#include "core/timer_clock.h"
#include "mesh/mesh_service.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

// After this device joined a facility with a typed code: whether 30 s have passed without any
// other device of that code heard, which most often means the code was mistyped. Judged when
// the 30 s are up and on every change of the mesh; once a device is heard the question is
// settled until the next join.
class JoinWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MeshService* mesh READ mesh WRITE setMesh NOTIFY changed)
    Q_PROPERTY(bool unheard READ unheard NOTIFY changed)

public:
    explicit JoinWatch(QObject* parent = nullptr);

    MeshService* mesh() const { return _mesh; }
    void setMesh(MeshService* mesh);
    // Replaces the system's time (tests move time by hand); the clock outlives the watch.
    void setClock(Clock& clock);

    bool unheard() const { return _unheard; }

    // The device has just taken a code it was given.
    Q_INVOKABLE void joined();

Q_SIGNALS:
    void changed();

private:
    void _judge();
    bool _anyoneHeard() const;

    QPointer<MeshService> _mesh;
    SystemClock _systemClock;
    Clock* _clock = &_systemClock;
    std::unique_ptr<PendingTimer> _deadline;
    QDateTime _joinedAt;
    bool _unheard = false;
};

} // namespace velmora
