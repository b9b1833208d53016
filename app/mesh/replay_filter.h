#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QMap>
#include <QSet>

namespace velmora {

// The seals of the datagrams taken while they are fresh, by nonce: a copy of one already taken
// (the same sealed bytes sent to several targets, or replayed by a neighbour) is dropped. Seals
// are kept in buckets of their sealing time and forgotten as soon as the age rule would refuse
// them anyway; a sender's clock may go backwards without harm, since nothing compares one
// seal's time with another's.
class ReplayFilter {
public:
    // Remembers at most `capacity` seals; past it, the oldest bucket goes first.
    explicit ReplayFilter(qsizetype capacity = 300'000) : _capacity(capacity) {}

    // True the first time a fresh seal is seen, false for every copy of it. A seal outside
    // the freshness window is let through unremembered: the mesh refuses it for its age.
    bool firstSight(QByteArrayView nonce, const QDateTime& sealedAt, const QDateTime& now);
    qsizetype size() const { return _size; }

private:
    void _forgetStale(qint64 nowMs);

    const qsizetype _capacity;
    QMap<qint64, QSet<quint64>> _buckets; // sealing time / bucket length -> seals
    qsizetype _size = 0;
};

} // namespace velmora
