#include "ui/join_watch.h"

#include "ui/watched_service.h"

#include <chrono>

namespace velmora {

namespace {
constexpr std::chrono::seconds kQuietAfterJoin{30};
} // namespace

JoinWatch::JoinWatch(QObject* parent)
    : QObject(parent), _now([] { return QDateTime::currentDateTimeUtc(); }) {}

void JoinWatch::setMesh(MeshService* mesh) {
    if (rewatch(_mesh, mesh, &MeshService::changed, this, &JoinWatch::_judge))
        _judge();
}

void JoinWatch::setClock(std::function<QDateTime()> now) {
    _now = std::move(now);
    _judge();
}

void JoinWatch::joined() {
    _joinedAt = _now();
    _judge();
}

bool JoinWatch::_anyoneHeard() const {
    return _mesh && (!_mesh->peers().isEmpty() || !_mesh->remoteDevices().isEmpty());
}

void JoinWatch::_judge() {
    if (_joinedAt.isValid() && _anyoneHeard())
        _joinedAt = QDateTime();
    const bool unheard =
        _joinedAt.isValid() && _now() >= _joinedAt.addSecs(kQuietAfterJoin.count());
    if (unheard == _unheard)
        return;
    _unheard = unheard;
    Q_EMIT changed();
}

} // namespace velmora
