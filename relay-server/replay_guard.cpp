#include "replay_guard.h"

namespace velmora::relay {

quint64 ReplayGuard::prefixOf(QByteArrayView macHex) {
    bool ok = false;
    return macHex.first(std::min<qsizetype>(16, macHex.size())).toByteArray().toULongLong(&ok, 16);
}

ReplayGuard::ReplayGuard(qint64 windowMs, std::size_t maxPerFacility, std::size_t maxTotal)
    : _windowMs(windowMs), _maxPerFacility(maxPerFacility), _maxTotal(maxTotal) {}

bool ReplayGuard::accept(const QString& group, qint64 ts, quint64 macPrefix, qint64 nowMs) {
    // Facilities that went quiet are emptied now and then, not only when they speak again.
    if (nowMs - _lastSweepMs > _windowMs || nowMs < _lastSweepMs)
        _sweep(nowMs);
    auto& seen = _seen[group];
    _forgetOutside(seen, nowMs);
    const auto [it, fresh] = seen.emplace(ts, macPrefix);
    if (!fresh)
        return false;
    ++_total;
    while (seen.size() > 1 && (seen.size() > _maxPerFacility || _total > _maxTotal)) {
        // The one just accepted stays even when it is the oldest.
        seen.erase(seen.begin() == it ? std::next(seen.begin()) : seen.begin());
        --_total;
    }
    return true;
}

void ReplayGuard::_forgetOutside(Seen& seen, qint64 nowMs) {
    // A wrapper older than the window is refused by its time already.
    while (!seen.empty() && seen.begin()->first < nowMs - _windowMs) {
        seen.erase(seen.begin());
        --_total;
    }
}

void ReplayGuard::_sweep(qint64 nowMs) {
    _lastSweepMs = nowMs;
    for (auto it = _seen.begin(); it != _seen.end();) {
        _forgetOutside(*it, nowMs);
        it = it->empty() ? _seen.erase(it) : std::next(it);
    }
}

} // namespace velmora::relay
