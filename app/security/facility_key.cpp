#include "facility_key.h"

#include "aes_gcm.h"
#include "facility_code.h"
#include "sha256.h"

#include "security/json_object_view.h"
#include "security/strict_utf8.h"

#include <velmora/build_config.h>

#include <QRandomGenerator>
#include <QVarLengthArray>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

constexpr char kProtocol[] = "bex41";
constexpr int kVersion = 3;
constexpr qsizetype kGroupIdLength = 12;
// 100 million days either side of the epoch: every zone has a local date-time for these.
constexpr std::int64_t kLatestTs = 8'640'000'000'000'000;

// The value of each base64 symbol of the standard alphabet, -1 for every other byte.
constexpr auto kBase64Values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

QByteArray labelled(std::string_view label, const QString& code) {
    return QByteArray(label.data(), static_cast<qsizetype>(label.size())) + code.toUtf8();
}

// What every envelope of the facility authenticates before its timestamp: "bex41|3|group|".
QByteArray associatedDataPrefix(const QString& groupId) {
    return QByteArray(kProtocol) + '|' + QByteArray::number(kVersion) + '|' + groupId.toUtf8() +
           '|';
}

// On the stack: it is made for every datagram received.
using AssociatedData = QVarLengthArray<char, 64>;

AssociatedData associatedData(const QByteArray& prefix, std::int64_t ts) {
    AssociatedData aad(prefix.cbegin(), prefix.cend());
    std::array<char, 24> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), ts).ptr;
    aad.append(digits.data(), end - digits.data());
    return aad;
}

template <qsizetype Inline> QByteArrayView viewOf(const QVarLengthArray<char, Inline>& bytes) {
    return QByteArrayView(bytes.constData(), bytes.size());
}

// Standard padded base64 in its one canonical spelling (as toBase64 writes it); anything else,
// other padding or stray bits in the last symbol included, is refused. Decoded into `out`,
// which keeps a datagram's bytes on the stack.
template <qsizetype Inline>
bool decodeBase64Strict(const JsonObjectView::Member& member, QVarLengthArray<char, Inline>& out) {
    if (!member.isText())
        return false;
    const std::string_view text = member.text;
    if (text.size() % 4 != 0)
        return false;
    const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    out.resize(static_cast<qsizetype>(text.size() / 4 * 3 - pad));
    char* o = out.data();
    // Every quad but the last is four symbols without padding: the bulk of a long text.
    std::size_t i = 0;
    for (const std::size_t bulk = text.empty() ? 0 : text.size() - 4; i < bulk; i += 4) {
        const auto* t = reinterpret_cast<const unsigned char*>(text.data() + i);
        const std::int32_t a = kBase64Values[t[0]], b = kBase64Values[t[1]],
                           c = kBase64Values[t[2]], d = kBase64Values[t[3]];
        if ((a | b | c | d) < 0)
            return false;
        const auto quad = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        *o++ = static_cast<char>(quad >> 16);
        *o++ = static_cast<char>(quad >> 8);
        *o++ = static_cast<char>(quad);
    }
    for (; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t quad = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const std::int8_t value = kBase64Values[static_cast<unsigned char>(text[i + j])];
            const bool padding = last && j >= 4 - pad;
            if (padding ? text[i + j] != '=' : value < 0)
                return false;
            quad = quad << 6 | static_cast<std::uint32_t>(padding ? 0 : value);
        }
        if (last && (pad == 2 ? quad & 0xffff : pad == 1 ? quad & 0xff : 0))
            return false; // bits a canonical encoder leaves zero
        *o++ = static_cast<char>(quad >> 16);
        if (!last || pad < 2)
            *o++ = static_cast<char>(quad >> 8);
        if (!last || pad < 1)
            *o++ = static_cast<char>(quad);
    }
    return true;
}

bool isInteger(const JsonObjectView::Member& member, std::int64_t value) {
    return member.kind == JsonObjectView::Member::Kind::integer && member.integer == value;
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
    : _key(std::move(key)), _groupId(std::move(groupId)),
      _associatedDataPrefix(associatedDataPrefix(_groupId)) {}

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
        const AssociatedData aad = associatedData(_associatedDataPrefix, ts);
        const std::optional<QByteArray> sealed =
            detail::aes256GcmSeal(_key, nonce, viewOf(aad), payload);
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
        return _open(envelope);
    } catch (...) {
        return std::nullopt; // only allocation can fail here
    }
}

std::optional<Opened> FacilityKey::_open(QByteArrayView envelope) const {
    // The JSON parser would quietly skip a byte order mark; an envelope never has one.
    if (envelope.startsWith("\xef\xbb\xbf"))
        return std::nullopt;
    const std::optional<JsonObjectView> root = JsonObjectView::parse(envelope, kDatagramJsonLimits);
    // The single-pass reader checks every byte already; the full parser leaves some unchecked.
    if (!root || (!root->wasFlat() && !isStrictUtf8(envelope)))
        return std::nullopt;

    const auto* p = root->find("p");
    const auto* v = root->find("v");
    const auto* g = root->find("g");
    const auto* tsMember = root->find("ts");
    const auto* n = root->find("n");
    const auto* c = root->find("c");
    if (!p || !v || !g || !tsMember || !n || !c)
        return std::nullopt;
    if (!p->isText() || p->text != kProtocol)
        return std::nullopt;
    if (!isInteger(*v, kVersion))
        return std::nullopt;
    // The group id is ASCII, so a Latin-1 reading of the member compares exactly.
    if (!g->isText() ||
        _groupId != QLatin1String(g->text.data(), static_cast<qsizetype>(g->text.size())))
        return std::nullopt;
    if (tsMember->kind != JsonObjectView::Member::Kind::integer)
        return std::nullopt;
    const std::int64_t ts = tsMember->integer;
    if (ts > kLatestTs || ts < -kLatestTs)
        return std::nullopt;
    QVarLengthArray<char, 16> nonce;
    if (!decodeBase64Strict(*n, nonce) || nonce.size() != detail::kAesGcmNonceSize)
        return std::nullopt;
    QVarLengthArray<char, 512> sealed;
    if (!decodeBase64Strict(*c, sealed) || sealed.size() < detail::kAesGcmTagSize)
        return std::nullopt;

    const AssociatedData aad = associatedData(_associatedDataPrefix, ts);
    std::optional<QByteArray> payload =
        detail::aes256GcmOpen(_key, viewOf(nonce), viewOf(aad), viewOf(sealed));
    if (!payload)
        return std::nullopt;
    // An invalid date-time would slip through the receiver's clock window (msecsTo gives 0).
    // In UTC: receivers compare instants, and the local offset is costly to work out.
    QDateTime sealedAt = QDateTime::fromMSecsSinceEpoch(ts, Qt::UTC);
    if (!sealedAt.isValid())
        return std::nullopt;
    return Opened{std::move(*payload), std::move(sealedAt),
                  QByteArray(nonce.constData(), nonce.size())};
}

} // namespace velmora
