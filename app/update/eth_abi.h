#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// Lowercase hex of the Keccak-256 (Ethereum's, not SHA3-256) of the bytes.
QString keccakHex(const QByteArray& bytes);

// The ABI selector of a function signature: 8 hex digits.
QString abiSelector(const QString& signature);

// The ABI word of an address: lower case, without "0x", left-filled with "0" to 64 digits.
QString abiWord(const QString& address);

// Whether the text is hex digits only (either case), and not empty.
bool isHexText(const QString& text);

// The compact eth_call request body for the contract and the call data (hex without "0x").
QByteArray ethCallBody(const QString& to, const QString& data);

// What a node's answer body means: the result without "0x", or the error text.
struct EthCallOutcome {
    std::optional<QString> result;
    QString error;
};
EthCallOutcome readEthCallAnswer(const QByteArray& body);

// The account manager named by the registry's answer, or the error text.
struct ManagerOutcome {
    std::optional<QString> manager;
    QString error;
};
ManagerOutcome managerFromRegistryAnswer(const QString& answer);

// Whether the account manager's answer is the ABI boolean true.
bool sessionAnswerIsTrue(const QString& answer);

// The call data of the two questions put to the chain.
QString registryCallData();
QString sessionCallData(const QString& releaseAccount, const QString& signer);

} // namespace velmora
