#include "mesh/replay_filter.h"

#include "mesh/freshness.h"

#include <cstring>

namespace velmora {

namespace {
constexpr qint64 kBucketMs = 10'000;

// The nonce is drawn at random for every seal: 64 of its bits tell seals apart.
quint64 sealOf(QByteArrayView nonce) {
    quint64 head = 0;
    std::memcpy(&head, nonce.data(), std::min<std::size_t>(sizeof head, nonce.size()));
    quint64 tail = 0;
    if (nonce.size() > qsizetype(sizeof head))
        std::memcpy(&tail, nonce.data() + sizeof head,
                    std::min<std::size_t>(sizeof tail, nonce.size() - sizeof head));
    return head ^ (tail << 17 | tail >> 47);
}
} // namespace

bool ReplayFilter::firstSight(QByteArrayView nonce, const QDateTime& sealedAt,
                              const QDateTime& now) {
    _forgetStale(now.toMSecsSinceEpoch());
    if (!isFresh(sealedAt, now, false))
        return true;
    const qint64 bucket = sealedAt.toMSecsSinceEpoch() / kBucketMs;
    QSet<quint64>& seals = _buckets[bucket];
    const qsizetype before = seals.size();
    seals.insert(sealOf(nonce));
    if (seals.size() == before)
        return false;
    if (++_size > _capacity) {
        _size -= _buckets.first().size();
        _buckets.erase(_buckets.begin());
    }
    return true;
}

void ReplayFilter::_forgetStale(qint64 nowMs) {
    // A bucket goes once every seal in it lies outside the window, on either side (a clock
    // set back makes the newest ones stale).
    while (!_buckets.isEmpty() &&
           (_buckets.firstKey() + 1) * kBucketMs + kNetworkToleranceMs < nowMs) {
        _size -= _buckets.first().size();
        _buckets.erase(_buckets.begin());
    }
    while (!_buckets.isEmpty() && _buckets.lastKey() * kBucketMs - kNetworkToleranceMs > nowMs) {
        _size -= _buckets.last().size();
        _buckets.erase(std::prev(_buckets.end()));
    }
}

} // namespace velmora
