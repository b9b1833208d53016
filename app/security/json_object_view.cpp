#include "security/json_object_view.h"

#include "security/strict_utf8.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <deque>
#include <limits>
#include <string>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;
using Member = JsonObjectView::Member;

// Whether the eight bytes at `p` hold anything but plain text: a quote, a backslash, a control
// character or a byte of a multi-byte character.
bool endsPlainRun(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return ((word | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\')) |
             ((word - ones * 0x20) & ~word)) &
            highs) != 0;
}

// Reads the flat form; any construct outside it makes the caller fall back to the full parser.
class FlatReader {
public:
    FlatReader(QByteArrayView bytes, int maxMembers)
        : _p(bytes.data()), _end(bytes.data() + bytes.size()), _maxMembers(maxMembers) {}

    bool object(std::vector<std::pair<std::string_view, Member>>& members) {
        if (!_take('{'))
            return false;
        if (_take('}'))
            return _p == _end;
        do {
            std::string_view key;
            Member value;
            if (std::cmp_greater_equal(members.size(), _maxMembers) || !_text(key) || !_take(':') ||
                !_value(value))
                return false;
            for (const auto& member : members) {
                if (member.first == key)
                    return false; // the full parser says which value counts
            }
            members.emplace_back(key, value);
        } while (_take(','));
        return _take('}') && _p == _end;
    }

private:
    bool _take(char c) {
        if (_p == _end || *_p != c)
            return false;
        ++_p;
        return true;
    }

    bool _text(std::string_view& out) {
        if (!_take('"'))
            return false;
        const char* start = _p;
        bool ascii = true;
        // Long texts (the ciphertext) are mostly plain ASCII: skipped eight bytes at a time.
        while (_end - _p >= 8 && !endsPlainRun(_p))
            _p += 8;
        for (; _p != _end && *_p != '"'; ++_p) {
            const auto byte = static_cast<unsigned char>(*_p);
            if (byte == '\\' || byte < 0x20)
                return false;
            ascii = ascii && byte < 0x80;
        }
        if (_p == _end)
            return false;
        out = std::string_view(start, static_cast<std::size_t>(_p - start));
        ++_p;
        return ascii ||
               isStrictUtf8(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())));
    }

    bool _word(std::string_view word) {
        // The length is compared first, so that the view never reaches past the end of the input.
        if (static_cast<std::size_t>(_end - _p) < word.size() ||
            std::string_view(_p, word.size()) != word)
            return false;
        _p += word.size();
        return true;
    }

    bool _integer(std::int64_t& out) {
        const bool negative = _take('-');
        const char* digits = _p;
        while (_p != _end && *_p >= '0' && *_p <= '9')
            ++_p;
        // Eighteen digits give at most 999999999999999999, which fits 64 bits, so the sum below
        // cannot overflow. A lone minus sign has a count of zero and fails here.
        const auto count = _p - digits;
        // Leading zeros, reals and very long numbers are the full parser's business.
        if (count == 0 || count > 18 || (count > 1 && *digits == '0'))
            return false;
        // In 1.5 or 1e3 the digits are only the start of a real number, so taking them alone would
        // give a wrong value.
        if (_p != _end && (*_p == '.' || *_p == 'e' || *_p == 'E'))
            return false;
        std::int64_t value = 0;
        for (const char* d = digits; d != _p; ++d)
            value = value * 10 + (*d - '0');
        out = negative ? -value : value;
        return true;
    }

    bool _value(Member& out) {
        if (_p == _end)
            return false;
        switch (*_p) {
        case '"':
            out.kind = Member::Kind::text;
            return _text(out.text);
        case 't':
            out.kind = Member::Kind::boolean;
            out.boolean = true;
            return _word("true");
        case 'f':
            out.kind = Member::Kind::boolean;
            return _word("false");
        case 'n':
            out.kind = Member::Kind::null;
            return _word("null");
        // Anything else is tried as an integer; an opening bracket or brace has no digits there
        // and so falls back.
        default:
            out.kind = Member::Kind::integer;
            return _integer(out.integer);
        }
    }

    const char* _p;
    const char* _end;
    const int _maxMembers;
};

// The members of the root object from the full parser's events, with no tree built: values
// inside lists and objects are only counted, and the first value past the limits ends the
// reading, so a document of deep or long nesting costs no more than its first few values.
class ShallowHandler {
public:
    using Members = std::vector<std::pair<std::string_view, Member>>;

    ShallowHandler(const JsonObjectView::Limits& limits, Members& members,
                   std::deque<std::string>& texts)
        : _limits(limits), _members(members), _texts(texts) {}

    bool null() {
        Member m;
        m.kind = Member::Kind::null;
        return _value(m);
    }
    bool boolean(bool value) {
        Member m;
        m.kind = Member::Kind::boolean;
        m.boolean = value;
        return _value(m);
    }
    bool number_integer(Json::number_integer_t value) {
        Member m;
        m.kind = Member::Kind::integer;
        m.integer = value;
        return _value(m);
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        Member m;
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            m.kind = Member::Kind::integer;
            m.integer = static_cast<std::int64_t>(value);
        }
        return _value(m);
    }
    bool number_float(Json::number_float_t, const Json::string_t&) { return _value(Member{}); }
    bool string(Json::string_t& value) {
        Member m;
        if (_depth == 1) {
            m.kind = Member::Kind::text;
            m.text = _texts.emplace_back(std::move(value));
        }
        return _value(m);
    }
    bool binary(Json::binary_t&) { return _value(Member{}); }
    bool start_object(std::size_t) { return _open(); }
    bool start_array(std::size_t) { return _depth > 0 && _open(); } // the root is an object
    bool end_object() { return _close(); }
    bool end_array() { return _close(); }
    bool key(Json::string_t& name) {
        if (_depth == 1)
            _key = _texts.emplace_back(std::move(name));
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    // One more value; at level 1 it is a member of the root.
    bool _value(const Member& m) {
        if (_depth == 0 || ++_values > _limits.values)
            return false; // the root is not an object, or the document holds too much
        if (_depth == 1)
            _members.emplace_back(_key, m);
        return true;
    }
    bool _open() {
        if (_depth > 0 && !_value(Member{}))
            return false;
        return ++_depth <= _limits.depth;
    }
    bool _close() {
        --_depth;
        return true;
    }

    const JsonObjectView::Limits& _limits;
    Members& _members;
    std::deque<std::string>& _texts;
    std::string_view _key;
    int _depth = 0;
    int _values = 0;
};

} // namespace

std::optional<JsonObjectView> JsonObjectView::parse(QByteArrayView bytes, const Limits& limits) {
    if (limits.depth < 1)
        return std::nullopt;
    if (auto flat = _parseFlat(bytes, limits))
        return flat;
    return _parseFull(bytes, limits);
}

std::optional<JsonObjectView> JsonObjectView::_parseFlat(QByteArrayView bytes,
                                                         const Limits& limits) {
    JsonObjectView view;
    view._members.reserve(16);
    if (!FlatReader(bytes, limits.values).object(view._members))
        return std::nullopt;
    return view;
}

std::optional<JsonObjectView> JsonObjectView::_parseFull(QByteArrayView bytes,
                                                         const Limits& limits) {
    try {
        auto texts = std::make_shared<std::deque<std::string>>();
        JsonObjectView view;
        ShallowHandler handler(limits, view._members, *texts);
        if (!Json::sax_parse(bytes.begin(), bytes.end(), &handler))
            return std::nullopt;
        view._document = std::move(texts);
        return view;
    } catch (...) {
        return std::nullopt; // only allocation can fail here
    }
}

const JsonObjectView::Member* JsonObjectView::find(std::string_view key) const {
    // Keys are a few characters: compared inline, a call to memcmp costs more than the bytes.
    const auto same = [key](std::string_view name) {
        if (name.size() != key.size())
            return false;
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (name[i] != key[i])
                return false;
        }
        return true;
    };
    // The returned pointer leads into _members, so it must not be used after the view is gone.
    for (auto it = _members.rbegin(); it != _members.rend(); ++it) {
        if (same(it->first))
            return &it->second;
    }
    return nullptr;
}

} // namespace velmora
