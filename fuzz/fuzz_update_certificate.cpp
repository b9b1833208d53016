// The update certificate checks, with the two chain answers taken from a table by the first
// input byte, so every verdict of the verification is reached without a network.
#include "update/certificate.h"
#include "update/eth_abi.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using namespace velmora;

// 63 zeros and a 1 make the 64 hex digits of one 32-byte word holding 1. It must stand before the
// table, whose second entry is built from it during initialisation.
const QString kWord1 = QString(63, QLatin1Char('0')) + QLatin1Char('1');

// In order: an address padded to a full word, the words 1 and 0, an empty result, a node error,
// and text that is not JSON. Reordering them changes what a given first byte selects.
const std::array<QByteArray, 6> kNodeBodies = {
    QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x000000000000000000000000"
               "2222222222222222222222222222222222222222\"}"),
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x" + kWord1.toLatin1() + "\"}",
    QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x" + QByteArray(64, '0') + "\"}"),
    QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x\"}"),
    QByteArray("{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":-32000}}"),
    QByteArray("not json"),
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte only selects the answers; the rest is the certificate text, empty for a
    // one-byte input.
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const CertificateReading reading =
        readCertificate(text, {QStringLiteral("linux-x64"), 1, kRunningBuild});
    if (!reading.signedOffer)
        return 0;
    const EthCallOutcome named = readEthCallAnswer(kNodeBodies[data[0] % kNodeBodies.size()]);
    std::optional<QString> chainError;
    bool sessionKey = false;
    if (!named.result) {
        chainError = named.error;
    } else if (const ManagerOutcome manager = managerFromRegistryAnswer(*named.result);
               !manager.manager) {
        chainError = manager.error;
    } else {
        // The quotient picks the second answer independently of the first: byte 6 gives 6 % 6 = 0,
        // the address, then 6 / 6 = 1, the word 1. Bytes 0 to 35 cover all 36 pairs.
        const EthCallOutcome session =
            readEthCallAnswer(kNodeBodies[(data[0] / kNodeBodies.size()) % kNodeBodies.size()]);
        if (session.result)
            sessionKey = sessionAnswerIsTrue(*session.result);
        else
            chainError = session.error;
    }
    (void)verdictFromChain(*reading.signedOffer, chainError, sessionKey);
    return 0;
}
