#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstddef>
#include <set>
#include <utility>

namespace velmora::relay {

// The wrappers accepted while their time is inside the window, so that none is accepted twice.
// A MAC is known by its first 64 bits beside its time: a device cannot make two different
// MACs that share them by chance, and without the key no one else can make one at all.
// Memory is bounded: past `maxTotal` remembered wrappers in all, or `maxPerFacility` in one
// facility, the facility's oldest one makes room, so a facility that floods the relay weakens
// only its own oldest entries and no request is ever refused for want of room. The guard
// itself lives in memory; the relay service keeps its entries in the store across restarts.
class ReplayGuard {
public:
    ReplayGuard(qint64 windowMs, std::size_t maxPerFacility, std::size_t maxTotal);

    // The part of a MAC (64 lowercase hex) that is remembered.
    static quint64 prefixOf(QByteArrayView macHex);
    // False when this (group, ts, MAC prefix) was accepted before; else remembers it.
    [[nodiscard]] bool accept(const QString& group, qint64 ts, quint64 macPrefix, qint64 nowMs);
    std::size_t size() const { return _total; }

private:
    using Seen = std::set<std::pair<qint64, quint64>>; // (ts, MAC prefix), oldest first
    void _forgetOutside(Seen& seen, qint64 nowMs);
    void _sweep(qint64 nowMs);

    qint64 _windowMs;
    std::size_t _maxPerFacility;
    std::size_t _maxTotal;
    std::size_t _total = 0;
    qint64 _lastSweepMs = 0;
    QHash<QString, Seen> _seen;
};

} // namespace velmora::relay
