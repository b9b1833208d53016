/*
 * Pins the hex text that is exchanged with an Ethereum node, in both directions. The first tests
 * cover the parts of a call: hash, selector, padded address and JSON body. The later ones feed raw
 * answers to the parser and then read the returned words as a manager address or as a yes or no.
 * Words and call data are bare hex here; the 0x is added in the request body and removed from the
 * answer.
 */
#include "update/eth_abi.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Keccak-256 and SHA3-256 differ only in their padding, so hashing no input at all is enough to
// tell them apart.
TEST(EthAbi, KeccakIsEthereumsNotSha3) {
    EXPECT_EQ(keccakHex(QByteArray()),
              QStringLiteral("c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"));
}

TEST(EthAbi, SelectorsAndWords) {
    struct Case {
        QString input;
        QString selector;
    };
    // A selector is the first four bytes of the signature's hash, hence eight hex digits.
    const Case selectors[] = {
        {QStringLiteral("transfer(address,uint256)"), QStringLiteral("a9059cbb")},
        {QStringLiteral("balanceOf(address)"), QStringLiteral("70a08231")},
    };
    for (const auto& c : selectors)
        EXPECT_EQ(abiSelector(c.input), c.selector) << c.input.toStdString();

    struct WordCase {
        QString address;
        QString word;
    };
    // 24 zeros and the 40 digits of the address make one word of 64. Both rows expect the same
    // word, so the 0x is optional and capitals are lowered.
    const WordCase words[] = {
        {QStringLiteral("0xAbCdEf0123456789abcdef0123456789ABCDEF01"),
         QStringLiteral("000000000000000000000000abcdef0123456789abcdef0123456789abcdef01")},
        {QStringLiteral("abcdef0123456789abcdef0123456789abcdef01"),
         QStringLiteral("000000000000000000000000abcdef0123456789abcdef0123456789abcdef01")},
    };
    for (const auto& c : words)
        EXPECT_EQ(abiWord(c.address), c.word) << c.address.toStdString();
}

TEST(EthAbi, TheCallDataOfBothQuestions) {
    EXPECT_EQ(registryCallData(), abiSelector(QStringLiteral("getModuleAddress(bytes32)")) +
                                      keccakHex(QByteArrayLiteral("ACCOUNT_MANAGER")));
    // Eight digits of selector and one word of 64 make 72, without 0x.
    EXPECT_EQ(registryCallData().size(), 8 + 64);
    const QString account = QStringLiteral("0x") + QString(40, QLatin1Char('1'));
    const QString signer = QStringLiteral("0x") + QString(40, QLatin1Char('2'));
    EXPECT_EQ(sessionCallData(account, signer),
              abiSelector(QStringLiteral("isValidSessionForAccount(address,address)")) +
                  QString(24, QLatin1Char('0')) + QString(40, QLatin1Char('1')) +
                  QString(24, QLatin1Char('0')) + QString(40, QLatin1Char('2')));
}

TEST(EthAbi, TheRequestBodyIsCompactAndInOrder) {
    // Compared byte for byte, so a blank or another order of the keys fails. The data goes in as
    // 1234 and comes out as 0x1234.
    EXPECT_EQ(ethCallBody(QStringLiteral("0xabc"), QStringLiteral("1234")),
              QByteArrayLiteral("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"eth_call\",\"params\":"
                                "[{\"to\":\"0xabc\",\"data\":\"0x1234\"},\"latest\"]}"));
}

TEST(EthAbi, NodeAnswers) {
    const QString word = QString(63, QLatin1Char('0')) + QLatin1Char('1');
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QString> result;
        QString error; // a prefix when the parser speaks
    };
    const QByteArray good =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x" + word.toLatin1() + "\"}";
    // A result counts only as 0x followed by hex digits. The row without 0x puts 00 in its place,
    // so its length is right and only the prefix is wrong. An error object or text is quoted by
    // itself, other refused answers are quoted whole.
    const Case cases[] = {
        {"a word", good, word, {}},
        {"an empty result", R"({"jsonrpc":"2.0","id":1,"result":"0x"})", std::nullopt,
         QStringLiteral(R"(the node answered {"jsonrpc":"2.0","id":1,"result":"0x"})")},
        {"a result without 0x", "{\"result\":\"00" + word.toLatin1() + "\"}", std::nullopt,
         QStringLiteral("the node answered {\"result\":\"00") + word + QStringLiteral("\"}")},
        {"a result not hex", "{\"result\":\"0x" + QByteArray(64, 'z') + "\"}", std::nullopt,
         QStringLiteral("the node answered {\"result\":\"0x") + QString(64, QLatin1Char('z')) +
             QStringLiteral("\"}")},
        {"an error object", R"({"error":{"code":-32000,"message":"execution reverted"}})",
         std::nullopt,
         QStringLiteral(R"(the node answered {"code":-32000,"message":"execution reverted"})")},
        {"an error text", R"({"error":"busy"})", std::nullopt,
         QStringLiteral("the node answered busy")},
        {"an array", "[1]", std::nullopt, QStringLiteral("the node answered [1]")},
        {"not JSON", "<html>", std::nullopt, QStringLiteral("[json.exception.parse_error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EthCallOutcome outcome = readEthCallAnswer(c.body);
        EXPECT_EQ(outcome.result, c.result);
        // A prefix is enough because the rest of a parse error is worded by the JSON library.
        EXPECT_TRUE(outcome.error.startsWith(c.error)) << outcome.error.toStdString();
        // Every text starts with an empty one, so the line above proves nothing for the good
        // answer. This one demands that it has no error.
        EXPECT_EQ(outcome.error.isEmpty(), c.error.isEmpty());
    }
}

TEST(EthAbi, RegistryAndSessionAnswers) {
    // The last 40 digits are the address. Capitals are mixed in to show that the result is
    // lowered.
    const QString manager =
        QStringLiteral("00000000000000000000000012345678901234567890abcdef1234567890ABCD");
    EXPECT_EQ(managerFromRegistryAnswer(manager).manager,
              QStringLiteral("0x12345678901234567890abcdef1234567890abcd"));
    // A word of zeros is a well-formed answer that means no entry, so it has to become an error
    // and not the zero address.
    const ManagerOutcome none = managerFromRegistryAnswer(QString(64, QLatin1Char('0')));
    EXPECT_FALSE(none.manager);
    EXPECT_EQ(none.error, QStringLiteral("the registry names no account manager"));

    struct Case {
        QString answer;
        bool valid;
    };
    const QString one = QString(63, QLatin1Char('0')) + QLatin1Char('1');
    // The first word has to be exactly 1. Further words after it are ignored, but 2, a leading 1
    // or a final 11 are not taken as true, so a test for "not zero" or for the last digit would be
    // wrong.
    const Case cases[] = {
        {one, true},
        {one + QString(64, QLatin1Char('f')), true},
        {QString(64, QLatin1Char('0')), false},
        {QString(63, QLatin1Char('0')) + QLatin1Char('2'), false},
        {QLatin1Char('1') + QString(63, QLatin1Char('0')), false},
        {QString(62, QLatin1Char('0')) + QStringLiteral("11"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionAnswerIsTrue(c.answer), c.valid) << c.answer.toStdString();
}

} // namespace
} // namespace velmora
