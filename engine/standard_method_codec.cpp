/*
 * Turns values, method calls and reply envelopes into bytes and back. Encoding appends to one
 * QByteArray through write(), which recurses into lists and maps; decoding mirrors it with a
 * Reader whose position moves forward through the input. A Reader step returns an empty optional
 * on bad input, and its callers pass the failure up. The public decoders also demand that the
 * input is used up, so trailing bytes count as malformed. Writer and reader must change together,
 * since fields are told apart by their order.
 */
#include "engine/standard_method_codec.h"

#include <bit>
#include <cstring>

namespace velmora::StandardMethodCodec {

namespace {

// These numbers are the first byte of each encoded value, so renumbering one changes the byte
// format for both writer and reader. A bool needs no payload because its tag already tells true
// from false.
enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt64 = 3,
    kDouble = 4,
    kString = 5,
    kList = 6,
    kMap = 7,
};

enum EnvelopeTag : std::uint8_t { kSuccess = 0, kError = 1 };

// Deep nesting comes only from a broken or hostile peer; refuse it instead of overflowing the
// stack.
constexpr int kMaxDepth = 64;

// Writes seven bits per byte, lowest first, with the top bit set while more follow. For 300 the
// low bits 0x2c become 0xac, and the remaining 2 is written as 0x02. The do-while makes zero come
// out as one 0x00 byte.
void writeSize(QByteArray& out, std::uint64_t n) {
    do {
        std::uint8_t byte = n & 0x7f;
        n >>= 7;
        if (n)
            byte |= 0x80;
        out.append(static_cast<char>(byte));
    } while (n);
}

// Lowest byte first whatever the host's byte order, so 1 becomes 01 followed by seven zero bytes.
void writeFixed64(QByteArray& out, std::uint64_t bits) {
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((bits >> (8 * i)) & 0xff));
}

void writeString(QByteArray& out, const std::string& s) {
    writeSize(out, s.size());
    out.append(s.data(), static_cast<qsizetype>(s.size()));
}

void write(QByteArray& out, const EncodableValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append(static_cast<char>(kNull));
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(static_cast<char>(v ? kTrue : kFalse));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out.append(static_cast<char>(kInt64));
                writeFixed64(out, static_cast<std::uint64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                out.append(static_cast<char>(kDouble));
                // The raw bits are written, so negative zero keeps its sign and no digits are lost
                // to text formatting.
                writeFixed64(out, std::bit_cast<std::uint64_t>(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.append(static_cast<char>(kString));
                writeString(out, v);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                out.append(static_cast<char>(kList));
                writeSize(out, v.size());
                for (const auto& item : v)
                    write(out, item);
            } else {
                out.append(static_cast<char>(kMap));
                writeSize(out, v.size());
                for (const auto& [key, item] : v) {
                    // Keys carry no tag; the reader calls string() directly at this point.
                    writeString(out, key);
                    write(out, item);
                }
            }
        },
        static_cast<const EncodableValue::variant&>(value));
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : _bytes(bytes) {}

    bool atEnd() const { return _pos == _bytes.size(); }

    std::optional<std::uint8_t> byte() {
        if (_pos >= _bytes.size())
            return std::nullopt;
        return static_cast<std::uint8_t>(_bytes[_pos++]);
    }

    // Reads what writeSize() wrote: 0xac 0x02 gives 0x2c | 2 << 7 = 300. A result above the number
    // of bytes left is refused; that suits string lengths and also counts, because a list item
    // takes at least one byte and a map entry at least two.
    std::optional<std::uint64_t> size() {
        std::uint64_t n = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            auto b = byte();
            if (!b)
                return std::nullopt;
            n |= std::uint64_t{*b & 0x7fu} << shift;
            if (!(*b & 0x80))
                return n <= remaining() ? std::optional(n) : std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<std::uint64_t> fixed64() {
        if (remaining() < 8)
            return std::nullopt;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t{static_cast<std::uint8_t>(_bytes[_pos + i])} << (8 * i);
        _pos += 8;
        return bits;
    }

    std::optional<std::string> string() {
        auto n = size();
        if (!n)
            return std::nullopt;
        // size() has already checked that this many bytes remain, so the range stays inside the
        // buffer.
        std::string s(_bytes.constData() + _pos, *n);
        _pos += static_cast<qsizetype>(*n);
        return s;
    }

    std::optional<EncodableValue> value(int depth = 0) {
        // The outermost value is depth 0, so a value at depth 64 is still read and one at 65 fails
        // the whole decode.
        if (depth > kMaxDepth)
            return std::nullopt;
        auto tag = byte();
        if (!tag)
            return std::nullopt;
        switch (*tag) {
        case kNull:
            return EncodableValue();
        case kTrue:
            return EncodableValue(true);
        case kFalse:
            return EncodableValue(false);
        case kInt64:
            if (auto bits = fixed64())
                return EncodableValue(static_cast<std::int64_t>(*bits));
            return std::nullopt;
        case kDouble:
            if (auto bits = fixed64())
                return EncodableValue(std::bit_cast<double>(*bits));
            return std::nullopt;
        case kString:
            if (auto s = string())
                return EncodableValue(std::move(*s));
            return std::nullopt;
        case kList: {
            auto n = size();
            if (!n)
                return std::nullopt;
            // Nothing is reserved from the count, so the list grows only as items actually decode.
            EncodableList list;
            for (std::uint64_t i = 0; i < *n; ++i) {
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                list.push_back(std::move(*item));
            }
            return EncodableValue(std::move(list));
        }
        case kMap: {
            auto n = size();
            if (!n)
                return std::nullopt;
            EncodableMap map;
            for (std::uint64_t i = 0; i < *n; ++i) {
                auto key = string();
                if (!key)
                    return std::nullopt;
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                // Appended without looking for an equal key, so duplicates survive decoding and
                // keep their order.
                map.emplace_back(std::move(*key), std::move(*item));
            }
            return EncodableValue(std::move(map));
        }
        default:
            return std::nullopt;
        }
    }

private:
    std::uint64_t remaining() const { return static_cast<std::uint64_t>(_bytes.size() - _pos); }

    // Held by reference: the byte array must outlive the Reader.
    const QByteArray& _bytes;
    qsizetype _pos = 0;
};

} // namespace

QByteArray encodeValue(const EncodableValue& value) {
    QByteArray out;
    write(out, value);
    return out;
}

std::optional<EncodableValue> decodeValue(const QByteArray& bytes) {
    Reader reader(bytes);
    auto value = reader.value();
    if (!value || !reader.atEnd())
        return std::nullopt;
    return value;
}

QByteArray encodeMethodCall(const MethodCall& call) {
    QByteArray out;
    // The method name goes first as a bare string without a tag, matching the order in
    // decodeMethodCall().
    writeString(out, call.method);
    write(out, call.arguments);
    return out;
}

std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes) {
    Reader reader(bytes);
    auto method = reader.string();
    if (!method)
        return std::nullopt;
    auto arguments = reader.value();
    if (!arguments || !reader.atEnd())
        return std::nullopt;
    return MethodCall{std::move(*method), std::move(*arguments)};
}

QByteArray encodeSuccessEnvelope(const EncodableValue& value) {
    QByteArray out;
    out.append(static_cast<char>(kSuccess));
    write(out, value);
    return out;
}

QByteArray encodeErrorEnvelope(const std::string& code, const std::string& message,
                               const EncodableValue& details) {
    QByteArray out;
    out.append(static_cast<char>(kError));
    writeString(out, code);
    writeString(out, message);
    write(out, details);
    return out;
}

MethodResult decodeEnvelope(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    Reader reader(bytes);
    const auto malformed = MethodResult::error(kMalformedReply, "reply could not be decoded");
    auto tag = reader.byte();
    if (tag == kSuccess) {
        auto value = reader.value();
        if (!value || !reader.atEnd())
            return malformed;
        return MethodResult::success(std::move(*value));
    }
    if (tag == kError) {
        auto code = reader.string();
        // Each field is read only if the one before it succeeded, so testing details alone covers
        // all three.
        auto message = code ? reader.string() : std::nullopt;
        auto details = message ? reader.value() : std::nullopt;
        if (!details || !reader.atEnd())
            return malformed;
        return MethodResult::error(std::move(*code), std::move(*message), std::move(*details));
    }
    // Reached when the first byte is neither envelope tag.
    return malformed;
}

} // namespace velmora::StandardMethodCodec
