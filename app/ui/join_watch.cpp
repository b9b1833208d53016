/*
 * Raises a flag when 30 s go by after a join with no peer or remote device in the mesh; mesh
 * changes, the timer and a new clock all lead to _judge, the only writer of the flag.
 */
#include "ui/join_watch.h"

#include "ui/watched_service.h"

#include <chrono>

namespace velmora {

namespace {
constexpr std::chrono::seconds kQuietAfterJoin{30};
} // namespace

JoinWatch::JoinWatch(QObject* parent) : QObject(parent) {}

void JoinWatch::setMesh(MeshService* mesh) {
    if (rewatch(_mesh, mesh, &MeshService::changed, this, &JoinWatch::_judge))
        _judge();
}

void JoinWatch::setClock(Clock& clock) {
    _clock = &clock;
    _deadline.reset();
    _judge();
}

void JoinWatch::joined() {
    _joinedAt = _clock->now();
    _deadline = _clock->after(kQuietAfterJoin, [this] { _judge(); });
    _judge();
}

bool JoinWatch::_anyoneHeard() const {
    return _mesh && (!_mesh->peers().isEmpty() || !_mesh->remoteDevices().isEmpty());
}

void JoinWatch::_judge() {
    if (_joinedAt.isValid() && _anyoneHeard()) {
        _joinedAt = QDateTime();
        _deadline.reset();
    }
    // An invalid _joinedAt means no open question. Joined at 12:00:00, the flag stays false at
    // 12:00:29 and turns true from 12:00:30.
    const bool unheard =
        _joinedAt.isValid() && _clock->now() >= _joinedAt.addSecs(kQuietAfterJoin.count());
    if (unheard == _unheard)
        return;
    _unheard = unheard;
    Q_EMIT changed();
}

} // namespace velmora
