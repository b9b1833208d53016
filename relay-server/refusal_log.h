#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <functional>

namespace velmora::relay {

// One line for each refused request or dropped connection, at most one per client address in
// ten seconds; the next line of that address counts those left out.
class RefusalLog {
public:
    using Sink = std::function<void(const QString& line)>;
    explicit RefusalLog(Sink sink) : _sink(std::move(sink)) {}

    void note(const QHostAddress& client, const QString& what, qint64 nowMs);

private:
    struct Seen {
        qint64 lastMs = 0;
        int leftOut = 0;
    };
    Sink _sink;
    QHash<QHostAddress, Seen> _byAddress;
};

} // namespace velmora::relay
