/*
 * Limits how often a client address may act, using token buckets refilled by arithmetic at the
 * moment of use, so no timer runs. spend() finds the address's bucket, or starts a full one, and
 * takes a token. The caller supplies the time.
 */
#include "address_budget.h"

#include <algorithm>

namespace velmora::relay {
namespace {

QByteArray bucketOf(const QHostAddress& client) {
    bool isV4 = false;
    const quint32 v4 = client.toIPv4Address(&isV4);
    if (isV4)
        return QByteArray::number(v4);
    const Q_IPV6ADDR v6 = client.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 8);
}

} // namespace

AddressBudget::AddressBudget(int burst, qint64 everyMs, std::size_t maxAddresses)
    : _burst(burst), _everyMs(std::max<qint64>(1, everyMs)), _maxAddresses(maxAddresses) {}

double AddressBudget::_refilled(const Bucket& bucket, qint64 nowMs) const {
    // A clock that steps back adds nothing. With 2 tokens, a burst of 5 and 1000 ms per token,
    // 1500 ms later there are 3.5.
    const qint64 elapsed = std::max<qint64>(0, nowMs - bucket.atMs);
    return std::min<double>(_burst, bucket.tokens + double(elapsed) / double(_everyMs));
}

bool AddressBudget::spend(const QHostAddress& client, qint64 nowMs) {
    const auto key = bucketOf(client);
    auto it = _buckets.find(key);
    if (it == _buckets.end()) {
        if (std::size_t(_buckets.size()) >= _maxAddresses)
            _dropFull(nowMs);
        // Still no room: the newcomer is refused, while addresses already in the table go on.
        if (std::size_t(_buckets.size()) >= _maxAddresses)
            return false;
        it = _buckets.insert(key, {double(_burst), nowMs});
    }
    const double tokens = _refilled(*it, nowMs);
    if (tokens < 1)
        return false;
    *it = {tokens - 1, nowMs};
    return true;
}

// Forgetting a full bucket changes nothing for its address, which would start with a full one
// anyway.
void AddressBudget::_dropFull(qint64 nowMs) {
    for (auto it = _buckets.begin(); it != _buckets.end();)
        it = _refilled(*it, nowMs) >= _burst ? _buckets.erase(it) : std::next(it);
}

} // namespace velmora::relay
