#include "facility_key.h"

#include "aes_gcm.h"
#include "facility_code.h"
#include "sha256.h"

#include <velmora/build_config.h>

#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kProtocol[] = "bex41";
constexpr int kVersion = 3;
constexpr qsizetype kGroupIdLength = 12;
// 100 million days either side of the epoch: every zone has a local date-time for these.
constexpr std::int64_t kLatestTs = 8'640'000'000'000'000;

QByteArray labelled(std::string_view label, const QString& code) {
    return QByteArray(label.data(), static_cast<qsizetype>(label.size())) + code.toUtf8();
}

QByteArray associatedData(const QString& groupId, std::int64_t ts) {
    return QByteArray(kProtocol) + '|' + QByteArray::number(kVersion) + '|' + groupId.toUtf8() +
           '|' + QByteArray::number(static_cast<qint64>(ts));
}

// Rejects overlong forms, surrogates, code points above U+10FFFF and truncated sequences.
bool isStrictUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        if (end - p < more || *p < low || *p > high)
            return false;
        for (int i = 1; i < more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
        }
        p += more;
    }
    return true;
}

// Standard padded base64 in its one canonical spelling; anything else is refused.
std::optional<QByteArray> decodeBase64Strict(const Json& member) {
    if (!member.is_string())
        return std::nullopt;
    const auto& text = member.get_ref<const std::string&>();
    const QByteArray encoded(text.data(), static_cast<qsizetype>(text.size()));
    auto result = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.toBase64() != encoded)
        return std::nullopt;
    return std::move(result.decoded);
}

std::optional<std::int64_t> integerOf(const Json& member) {
    if (member.is_number_unsigned()) {
        const auto value = member.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (member.is_number_integer())
        return member.get<std::int64_t>();
    return std::nullopt;
}

const Json* memberOf(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QByteArray drawNonce() {
    std::array<quint32, 3> words;
    static_assert(sizeof(words) == detail::kAesGcmNonceSize);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words));
}

std::string base64Of(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

} // namespace

FacilityKey::FacilityKey(QByteArray key, QString groupId)
    : _key(std::move(key)), _groupId(std::move(groupId)) {}

std::optional<FacilityKey> FacilityKey::fromCode(const QString& text) {
    const std::optional<QString> code = normalizeFacilityCode(text);
    if (!code)
        return std::nullopt;
    QByteArray key = sha256(labelled(build::kFacilityKeyLabel, *code));
    QString groupId = hexOf(sha256(labelled(build::kGroupIdLabel, *code))).left(kGroupIdLength);
    return FacilityKey(std::move(key), std::move(groupId));
}

QByteArray FacilityKey::seal(QByteArrayView payload, const QDateTime& time) const {
    try {
        const std::int64_t ts = time.toMSecsSinceEpoch();
        const QByteArray nonce = drawNonce();
        const std::optional<QByteArray> sealed =
            detail::aes256GcmSeal(_key, nonce, associatedData(_groupId, ts), payload);
        if (!sealed)
            return {};
        Json envelope;
        envelope["p"] = kProtocol;
        envelope["v"] = kVersion;
        envelope["g"] = _groupId.toStdString();
        envelope["ts"] = ts;
        envelope["n"] = base64Of(nonce);
        envelope["c"] = base64Of(*sealed);
        return QByteArray::fromStdString(envelope.dump());
    } catch (...) {
        // Only allocation can fail here; an empty datagram is dropped by every receiver.
        return {};
    }
}

std::optional<Opened> FacilityKey::open(QByteArrayView envelope) const {
    try {
        // nlohmann would quietly skip a byte order mark; an envelope never has one.
        if (!isStrictUtf8(envelope) || envelope.startsWith("\xef\xbb\xbf"))
            return std::nullopt;
        const Json root = Json::parse(envelope.begin(), envelope.end(), nullptr, false);
        if (!root.is_object())
            return std::nullopt;

        const Json* p = memberOf(root, "p");
        const Json* v = memberOf(root, "v");
        const Json* g = memberOf(root, "g");
        const Json* tsMember = memberOf(root, "ts");
        const Json* n = memberOf(root, "n");
        const Json* c = memberOf(root, "c");
        if (!p || !v || !g || !tsMember || !n || !c)
            return std::nullopt;
        if (!p->is_string() || p->get_ref<const std::string&>() != kProtocol)
            return std::nullopt;
        if (integerOf(*v) != kVersion)
            return std::nullopt;
        if (!g->is_string() || g->get_ref<const std::string&>() != _groupId.toStdString())
            return std::nullopt;
        const std::optional<std::int64_t> ts = integerOf(*tsMember);
        if (!ts || *ts > kLatestTs || *ts < -kLatestTs)
            return std::nullopt;
        const std::optional<QByteArray> nonce = decodeBase64Strict(*n);
        if (!nonce || nonce->size() != detail::kAesGcmNonceSize)
            return std::nullopt;
        const std::optional<QByteArray> sealed = decodeBase64Strict(*c);
        if (!sealed || sealed->size() < detail::kAesGcmTagSize)
            return std::nullopt;

        std::optional<QByteArray> payload =
            detail::aes256GcmOpen(_key, *nonce, associatedData(_groupId, *ts), *sealed);
        if (!payload)
            return std::nullopt;
        // An invalid date-time would slip through the receiver's clock window (msecsTo gives 0).
        // In UTC: receivers compare instants, and the local offset is costly to work out.
        QDateTime sealedAt = QDateTime::fromMSecsSinceEpoch(*ts, Qt::UTC);
        if (!sealedAt.isValid())
            return std::nullopt;
        return Opened{std::move(*payload), std::move(sealedAt)};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace velmora
