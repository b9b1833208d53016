#pragma once

#include "test_signer.h"
#include "update/certificate.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

namespace velmora::test {

inline constexpr std::int64_t kTestChainId = 8453;
inline const QString kTestPlatform = QStringLiteral("linux-x64");

// A signed object that passes every check, as the download site would publish it.
inline nlohmann::ordered_json validSignedObject() {
    nlohmann::ordered_json object;
    object["app"] = "quorvik";
    object["platform"] = kTestPlatform.toStdString();
    object["chain_id"] = kTestChainId;
    object["build"] = 202701010000;
    object["version"] = "1.2.0";
    object["zip_name"] = "sondrel-1.2.0.zip";
    object["zip_sha256"] = std::string(64, 'a');
    object["zip_size"] = 1234;
    return object;
}

inline QByteArray textOf(const nlohmann::ordered_json& json) {
    return QByteArray::fromStdString(json.dump());
}

// The certificate of the signed object, signed by the signer.
inline QByteArray signedCertificate(const TestSigner& signer, const QByteArray& signedObject) {
    return certificateText(signedObject, signer.sign(signedObject));
}

} // namespace velmora::test
