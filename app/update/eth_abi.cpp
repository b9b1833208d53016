/*
 * Builds and reads the texts exchanged with an Ethereum node. Call data is a selector followed by
 * 64-digit words, all as hex without "0x"; ethCallBody adds the prefix and readEthCallAnswer
 * strips it again. That reader also guarantees at least one full word of hex digits, which
 * managerFromRegistryAnswer and sessionAnswerIsTrue rely on when they cut at fixed positions.
 */
#include "update/eth_abi.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>

namespace velmora {

namespace {
using Json = nlohmann::ordered_json;
} // namespace

QString keccakHex(const QByteArray& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Keccak_256).toHex());
}

QString abiSelector(const QString& signature) {
    return keccakHex(signature.toUtf8()).left(8);
}

QString abiWord(const QString& address) {
    QString digits = address.toLower();
    // Lower-casing came first, so a "0X" prefix is removed as well.
    if (digits.startsWith(QLatin1String("0x")))
        digits.remove(0, 2);
    // A 40-digit address gains 24 zeros. Longer text is not cut, so the caller must pass at most
    // 64 digits.
    return digits.rightJustified(64, QLatin1Char('0'));
}

bool isHexText(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool lower = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        const bool upper = c >= QLatin1Char('A') && c <= QLatin1Char('F');
        if (!digit && !lower && !upper)
            return false;
    }
    return true;
}

QByteArray ethCallBody(const QString& to, const QString& data) {
    Json call;
    call["to"] = to.toStdString();
    call["data"] = "0x" + data.toStdString();
    Json body;
    body["jsonrpc"] = "2.0";
    body["id"] = 1;
    body["method"] = "eth_call";
    body["params"] = Json::array({call, "latest"});
    return QByteArray::fromStdString(body.dump());
}

EthCallOutcome readEthCallAnswer(const QByteArray& body) {
    Json answer;
    try {
        answer = Json::parse(body.toStdString());
    } catch (const Json::exception& error) {
        return {std::nullopt, QString::fromUtf8(error.what())};
    }
    const QString whole = QStringLiteral("the node answered ") + QString::fromUtf8(body);
    if (!answer.is_object())
        return {std::nullopt, whole};
    const auto result = answer.find("result");
    if (result != answer.end() && result->is_string()) {
        // 66 characters are "0x" plus one 32-byte word. A bare "0x", as a node gives for an
        // address without a contract, is too short and falls through to the error texts.
        const QString text = QString::fromStdString(result->get<std::string>());
        // Hex digits only: the manager's address and the answer word are read from it.
        if (text.size() >= 66 && text.startsWith(QLatin1String("0x")) && isHexText(text.mid(2)))
            return {text.mid(2), {}};
    }
    const auto error = answer.find("error");
    if (error == answer.end())
        return {std::nullopt, whole};
    const QString errorText = error->is_string() ? QString::fromStdString(error->get<std::string>())
                                                 : QString::fromStdString(error->dump());
    return {std::nullopt, QStringLiteral("the node answered ") + errorText};
}

ManagerOutcome managerFromRegistryAnswer(const QString& answer) {
    // An address fills the low 20 bytes of its word: digits 0 to 23 are padding, 24 to 63 the
    // address. The zero address is how a contract reports an unset entry.
    const QString manager = QStringLiteral("0x") + answer.mid(24, 40).toLower();
    if (manager == QStringLiteral("0x") + QString(40, QLatin1Char('0')))
        return {std::nullopt, QStringLiteral("the registry names no account manager")};
    return {manager, {}};
}

bool sessionAnswerIsTrue(const QString& answer) {
    // Only the exact word for 1 counts, so a word holding 2 is not true. Anything after the first
    // word is ignored.
    return answer.left(64) == QString(63, QLatin1Char('0')) + QLatin1Char('1');
}

QString registryCallData() {
    // The hash is already 32 bytes, so it fills its word without padding: 8 + 64 = 72 digits.
    return abiSelector(QStringLiteral("getModuleAddress(bytes32)")) +
           keccakHex(QByteArrayLiteral("ACCOUNT_MANAGER"));
}

QString sessionCallData(const QString& releaseAccount, const QString& signer) {
    return abiSelector(QStringLiteral("isValidSessionForAccount(address,address)")) +
           abiWord(releaseAccount) + abiWord(signer);
}

} // namespace velmora
