/*
 * Turns certificate text into an offer, or into a reason for refusing it. readCertificate parses
 * the outer object, checks the fields of the signed text against the target and recovers the
 * signer's address. Recovery alone does not show that this signer may publish, so verdictFromChain
 * has the last word with the chain's answer. In both results a filled optional comes with an empty
 * reason, and an empty optional with a filled one.
 */
#include "update/certificate.h"

#include "update/eip191.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <limits>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

CertificateReading refused(const QString& reason) {
    return {std::nullopt, reason};
}

// Integers that fit the offer's fields; larger ones cannot be a real build or size.
bool isInt64(const Json& value) {
    // Non-negative integers parse as unsigned, and 9223372036854775808 would turn negative when
    // read as a signed value. A number written as 1.0 is no integer and is refused below.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <=
               std::uint64_t(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer();
}

bool isTextEqual(const Json& object, const char* key, const QString& expected) {
    const auto it = object.find(key);
    // A missing key or another type counts as a mismatch. The type is tested before get, which
    // would otherwise throw outside the try block of readCertificate.
    return it != object.end() && it->is_string() &&
           QString::fromStdString(it->get<std::string>()) == expected;
}

bool isText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

bool isInteger(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && isInt64(*it);
}

bool isPlainZipName(const QString& name) {
    // Anchoring makes the whole name match, so a slash is refused: ../a.zip fails here. a..zip
    // fits the pattern and falls to the test for two dots.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+\\.zip")));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

bool isSha256Hex(const QString& hash) {
    // Lower case is required; the same hash in capitals is refused.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern.match(hash).hasMatch();
}

} // namespace

CertificateReading readCertificate(const QByteArray& text, const CertificateTarget& target) {
    Json signedObject;
    std::string signedText;
    std::string signature;
    try {
        const Json certificate = Json::parse(text.toStdString());
        if (!certificate.is_object())
            return refused(QStringLiteral("certificate is not an object"));
        const auto inner = certificate.find("signed_object");
        const auto sig = certificate.find("signature");
        if (inner == certificate.end() || sig == certificate.end() || !inner->is_string() ||
            !sig->is_string())
            return refused(QStringLiteral("certificate lacks its two fields"));
        signedText = inner->get<std::string>();
        signature = sig->get<std::string>();
        // The signed object travels as a string inside the certificate. Its text is kept as it
        // came, because the signature covers those bytes and writing the parsed object out again
        // could change them.
        signedObject = Json::parse(signedText);
    } catch (const Json::exception& error) {
        return refused(QStringLiteral("certificate does not parse: ") +
                       QString::fromUtf8(error.what()));
    }
    if (!signedObject.is_object())
        return refused(QStringLiteral("signed object is not an object"));
    if (!isTextEqual(signedObject, "app", QStringLiteral("quorvik")))
        return refused(QStringLiteral("certificate is for another app"));
    if (!isTextEqual(signedObject, "platform", target.platform))
        return refused(QStringLiteral("certificate is for another platform"));
    const auto chain = signedObject.find("chain_id");
    if (chain == signedObject.end() || !isInt64(*chain) ||
        chain->get<std::int64_t>() != target.chainId)
        return refused(QStringLiteral("certificate is for another chain"));
    // These tests must come before the reads below: get throws on a wrong type, and the brackets
    // would add a missing key.
    if (!isInteger(signedObject, "build") || !isInteger(signedObject, "zip_size") ||
        !isText(signedObject, "version") || !isText(signedObject, "zip_name") ||
        !isText(signedObject, "zip_sha256"))
        return refused(QStringLiteral("certificate fields have wrong types"));

    UpdateOffer offer;
    offer.build = signedObject["build"].get<std::int64_t>();
    offer.version = QString::fromStdString(signedObject["version"].get<std::string>());
    offer.zipName = QString::fromStdString(signedObject["zip_name"].get<std::string>());
    offer.zipSha256 = QString::fromStdString(signedObject["zip_sha256"].get<std::string>());
    offer.zipSize = signedObject["zip_size"].get<std::int64_t>();
    // An equal build is refused too: with 120 running, 120 is turned down and 121 goes on.
    if (offer.build <= target.runningBuild)
        return refused(QStringLiteral("build %1 is not newer than %2")
                           .arg(offer.build)
                           .arg(target.runningBuild));
    if (!isPlainZipName(offer.zipName))
        return refused(QStringLiteral("zip name is not a plain file name"));
    // isInteger lets negative numbers through, so the sign of the size is tested here.
    if (!isSha256Hex(offer.zipSha256) || offer.zipSize <= 0)
        return refused(QStringLiteral("zip hash or size is malformed"));

    const auto signer = recoverEip191Signer(QByteArray::fromStdString(signedText),
                                            QString::fromStdString(signature));
    if (!signer)
        return refused(QStringLiteral("signature does not recover"));
    return {SignedOffer{offer, *signer}, {}};
}

UpdateVerdict verdictFromChain(const SignedOffer& signedOffer,
                               const std::optional<QString>& chainError, bool sessionKey) {
    // The error comes first, since sessionKey means nothing when the chain gave no answer.
    if (chainError)
        return {std::nullopt, QStringLiteral("chain check failed: ") + *chainError};
    if (!sessionKey)
        return {std::nullopt, signedOffer.signer +
                                  QStringLiteral(" is not a session key of the release account")};
    return {signedOffer.offer, {}};
}

} // namespace velmora
