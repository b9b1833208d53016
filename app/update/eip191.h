#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// The Keccak-256 of a personal message: 0x19, "Ethereum Signed Message:\n", its length, itself.
QByteArray eip191Hash(const QByteArray& message);

// The address ("0x" and 40 lowercase hex digits) whose key made the 65-byte signature
// (r, s, v in hex, "0x" optional) over the message; nothing when it does not recover.
std::optional<QString> recoverEip191Signer(const QByteArray& message, const QString& signature);

} // namespace velmora
