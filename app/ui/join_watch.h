#pragma once

#include "mesh/mesh_service.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

// After this device joined a facility with a typed code: whether 30 s have passed without any
// other device of that code heard, which most often means the code was mistyped. Judged again
// on every change of the mesh, which reports at least once a second; once a device is heard
// the question is settled until the next join.
class JoinWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MeshService* mesh READ mesh WRITE setMesh NOTIFY changed)
    Q_PROPERTY(bool unheard READ unheard NOTIFY changed)

public:
    explicit JoinWatch(QObject* parent = nullptr);

    MeshService* mesh() const { return _mesh; }
    void setMesh(MeshService* mesh);
    // Replaces the system's time (tests move time by hand).
    void setClock(std::function<QDateTime()> now);

    bool unheard() const { return _unheard; }

    // The device has just taken a code it was given.
    Q_INVOKABLE void joined();

Q_SIGNALS:
    void changed();

private:
    void _judge();
    bool _anyoneHeard() const;

    QPointer<MeshService> _mesh;
    std::function<QDateTime()> _now;
    QDateTime _joinedAt;
    bool _unheard = false;
};

} // namespace velmora
