/*
 * Works out where datagrams are to be sent. localIpv4Addresses lists the machine's own addresses,
 * and broadcastTargets turns such a list into broadcast addresses through broadcastTargetOf.
 * Separately, resolveTargets is a coroutine that turns extra literals and names into IPv4
 * addresses, waiting on one lookup after another.
 */
#include "mesh/broadcast_targets.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QObject>

#include <coroutine>
#include <memory>

namespace velmora {

namespace {

const QString kLimitedBroadcast = QStringLiteral("255.255.255.255");

// Awaits one host-name lookup; the callback always comes, so the waiting coroutine resumes.
class LookupAwaiter {
public:
    explicit LookupAwaiter(QString name) : _name(std::move(name)) {}
    bool await_ready() const noexcept { return false; }
    // The frame of the waiting coroutine holds this awaiter, so the result is stored before
    // resume, which may destroy it. If the frame goes first, _context goes with it and Qt drops
    // the callback.
    void await_suspend(std::coroutine_handle<> handle) {
        QHostInfo::lookupHost(_name, _context.get(), [this, handle](const QHostInfo& info) {
            _info = info;
            handle.resume();
        });
    }
    QHostInfo await_resume() { return std::move(_info); }

private:
    QString _name;
    std::unique_ptr<QObject> _context = std::make_unique<QObject>();
    QHostInfo _info;
};

} // namespace

std::optional<QString> broadcastTargetOf(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    const QHostAddress parsed(address);
    if (parsed.protocol() != QAbstractSocket::IPv4Protocol || parsed.isLoopback() ||
        parsed.isLinkLocal())
        return std::nullopt;
    return parts.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral(".255");
}

QStringList broadcastTargets(const QStringList& localAddresses) {
    QStringList targets{kLimitedBroadcast};
    for (const QString& address : localAddresses) {
        const auto target = broadcastTargetOf(address);
        if (target && !targets.contains(*target))
            targets.append(*target);
    }
    return targets;
}

QStringList localIpv4Addresses() {
    QStringList addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(ip.toString());
        }
    }
    return addresses;
}

QCoro::Task<QList<QHostAddress>> resolveTargets(QStringList extraTargets) {
    QList<QHostAddress> resolved;
    for (const QString& target : extraTargets) {
        // An IPv6 literal is dropped here without a lookup; only text that is no address at all is
        // looked up.
        const QHostAddress literal(target);
        if (!literal.isNull()) {
            if (literal.protocol() == QAbstractSocket::IPv4Protocol)
                resolved.append(literal);
            continue;
        }
        const QHostInfo info = co_await LookupAwaiter(target);
        if (info.error() != QHostInfo::NoError)
            continue;
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                resolved.append(address);
        }
    }
    co_return resolved;
}

} // namespace velmora
