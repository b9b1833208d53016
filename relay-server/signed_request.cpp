/*
 * Reads the signed wrapper of a relay request and checks its MAC. parseSignedRequest validates the
 * outer JSON, copies its fields and decodes the body nested inside it; macMatches then rebuilds
 * the signed message from those fields and compares. Parsing alone proves nothing about the
 * sender: the caller has to pass the result to macMatches with a key. groupOfKey derives a group
 * text from a key by hashing it.
 */
#include "signed_request.h"

#include "security/sha256.h"
#include "security/strict_utf8.h"

#include <velmora/build_config.h>

#include <cstdint>

namespace velmora::relay {
namespace {

constexpr qsizetype kRelayKeyBytes = 32;
// The first millisecond of the year 10000: later than any clock the relay will meet.
constexpr std::int64_t kLatestTs = 253'402'300'800'000;

bool isLowerHex(const std::string& text, std::size_t length) {
    if (text.size() != length)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The JSON parser stores non-negative integers as unsigned, so those are compared unsigned; a
// value near 2^64 is then refused instead of turning negative. The latest time itself still
// passes, while -1 and 1.0 do not.
bool isTime(const nlohmann::ordered_json& ts) {
    if (ts.is_number_unsigned())
        return ts.get<std::uint64_t>() <= std::uint64_t(kLatestTs);
    return ts.is_number_integer() && ts.get<std::int64_t>() >= 0 &&
           ts.get<std::int64_t>() <= kLatestTs;
}

std::optional<QByteArray> fromBase64(const std::string& text) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<nlohmann::ordered_json> parseObject(QByteArrayView bytes) {
    if (!isStrictUtf8(bytes))
        return std::nullopt;
    // The last argument turns exceptions off, so malformed input comes back as a discarded value.
    auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// The pointer refers into `object` and is good only while that object lives unchanged.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<SignedRequest> parseSignedRequest(QByteArrayView bytes) {
    const auto wrapper = parseObject(bytes);
    if (!wrapper)
        return std::nullopt;
    const auto* g = member(*wrapper, "g");
    const auto* ts = member(*wrapper, "ts");
    const auto* b = member(*wrapper, "b");
    const auto* m = member(*wrapper, "m");
    const auto* k = member(*wrapper, "k");
    if (!g || !g->is_string() || !isLowerHex(g->get_ref<const std::string&>(), 64))
        return std::nullopt;
    // Range-checked before any arithmetic on it, so no time can overflow the window check.
    if (!ts || !isTime(*ts))
        return std::nullopt;
    if (!m || !m->is_string() || !isLowerHex(m->get_ref<const std::string&>(), 64))
        return std::nullopt;
    if (!b || !b->is_string())
        return std::nullopt;
    // With the four required members found, the size alone rules out strangers: {g, ts, b, m, x}
    // has five members but no "k", so four are expected and it is refused.
    if (wrapper->size() != (k ? 5u : 4u))
        return std::nullopt;

    SignedRequest request;
    request.group = QString::fromStdString(g->get<std::string>());
    request.ts = ts->get<qint64>();
    // Kept in its encoded form because the MAC covers this text, not the JSON inside it.
    request.bodyText = QByteArray::fromStdString(b->get<std::string>());
    request.mac = QByteArray::fromStdString(m->get<std::string>());
    // A "k" that is no string, no base64 or not 32 bytes refuses the whole request; it is not
    // treated as absent.
    if (k) {
        const auto key = k->is_string() ? fromBase64(k->get<std::string>()) : std::nullopt;
        if (!key || key->size() != kRelayKeyBytes)
            return std::nullopt;
        request.key = *key;
    }
    const auto bodyBytes = fromBase64(b->get<std::string>());
    if (!bodyBytes)
        return std::nullopt;
    auto body = parseObject(*bodyBytes);
    if (!body)
        return std::nullopt;
    request.body = std::move(*body);
    return request;
}

// The message is the label, the group, '|', the time, '|' and the body text. A body of {} sent as
// "e30=" at time 1700000000000 ends in "|1700000000000|e30=". Sender and relay must build it byte
// for byte alike.
bool macMatches(const SignedRequest& request, QByteArrayView key) {
    QByteArray message;
    message.append(build::kRelayMacLabel.data(), qsizetype(build::kRelayMacLabel.size()));
    message.append(request.group.toLatin1());
    message.append('|');
    message.append(QByteArray::number(request.ts));
    message.append('|');
    message.append(request.bodyText);
    const QByteArray expected = hexOf(hmacSha256(key, message)).toLatin1();
    if (expected.size() != request.mac.size())
        return false;
    // Differences are gathered over the full length without an early exit, so the time taken does
    // not tell where the first wrong character is. The length check above keeps the indexing in
    // range.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ request.mac[i]);
    return difference == 0;
}

QString groupOfKey(QByteArrayView key) {
    return hexOf(sha256(key));
}

} // namespace velmora::relay
