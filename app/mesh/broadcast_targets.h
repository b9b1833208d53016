#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// The /24 broadcast address for one local interface address ("192.168.7.23" -> "192.168.7.255",
// whatever the real netmask), or nothing for IPv6, loopback and link-local addresses.
std::optional<QString> broadcastTargetOf(const QString& address);
// "255.255.255.255" followed by the broadcast address of each local address, each once.
QStringList broadcastTargets(const QStringList& localAddresses);
// The IPv4 addresses of the machine's interfaces; empty when they cannot be listed.
QStringList localIpv4Addresses();
// The IPv4 addresses of each extra target in order: a literal as it is, a name as looked up.
// A failed lookup adds nothing.
QCoro::Task<QList<QHostAddress>> resolveTargets(QStringList extraTargets);

} // namespace velmora
