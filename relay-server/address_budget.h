#pragma once

#include <QHash>
#include <QHostAddress>

#include <cstddef>

namespace velmora::relay {

// A bucket of `burst` tokens per client address that refills one token every `everyMs`; IPv6
// clients share one bucket per /64, the least a single client is given. Full buckets are
// dropped, so memory follows the addresses that spent tokens lately, at most `maxAddresses`.
class AddressBudget {
public:
    AddressBudget(int burst, qint64 everyMs, std::size_t maxAddresses);

    // Whether `client` may spend a token now; spends it when so.
    [[nodiscard]] bool spend(const QHostAddress& client, qint64 nowMs);

private:
    struct Bucket {
        double tokens = 0;
        qint64 atMs = 0;
    };
    double _refilled(const Bucket& bucket, qint64 nowMs) const;
    void _dropFull(qint64 nowMs);

    int _burst;
    qint64 _everyMs;
    std::size_t _maxAddresses;
    QHash<QByteArray, Bucket> _buckets; // by the address's bytes (an IPv6 /64 prefix)
};

} // namespace velmora::relay
