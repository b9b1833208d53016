/*
 * Reads one JSON object into a list of key and value pairs that can be looked up by name. A strict
 * single-pass reader goes first, and whatever it declines goes to the full parser, which alone
 * decides that a document is invalid. Keys and texts are views, not copies: into the caller's
 * bytes after the first path, into the parser's tree after the second. The view therefore holds
 * that tree for as long as it lives.
 */
#include "security/json_object_view.h"

#include "security/strict_utf8.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;
using Member = JsonObjectView::Member;

// Reads the flat form; any construct outside it makes the caller fall back to the full parser.
class FlatReader {
public:
    explicit FlatReader(QByteArrayView bytes)
        : _p(bytes.data()), _end(bytes.data() + bytes.size()) {}

    // False means "not flat" rather than "invalid", and may leave members half filled, so the
    // caller has to discard them. The bytes must end right at the closing brace: even a trailing
    // newline sends the document to the full parser.
    bool object(std::vector<std::pair<std::string_view, Member>>& members) {
        if (!_take('{'))
            return false;
        if (_take('}'))
            return _p == _end;
        // A comma must be followed by another key, so {"a":1,} fails in _text on the brace.
        do {
            std::string_view key;
            Member value;
            if (!_text(key) || !_take(':') || !_value(value))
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

    // The result is a view of the input between the quotes, which works only while the text needs
    // no unescaping; a backslash therefore ends the flat reading. Raw control characters end it
    // too, as JSON forbids them inside texts.
    bool _text(std::string_view& out) {
        if (!_take('"'))
            return false;
        const char* start = _p;
        // Plain ASCII is valid UTF-8 already, so the separate check runs only for texts with a
        // byte of 0x80 or above.
        bool ascii = true;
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
};

// A text member views the string inside the JSON value, so that value must outlive the member.
// Kinds without a branch here, such as reals and arrays, stay `other`.
Member memberOf(const Json& value) {
    Member member;
    if (value.is_string()) {
        member.kind = Member::Kind::text;
        member.text = value.get_ref<const std::string&>();
    } else if (value.is_number_unsigned()) {
        // Unsigned has to be tested before integer, because is_number_integer is also true for
        // unsigned values. 9223372036854775808, one above the signed maximum, thus stays `other`
        // instead of turning negative.
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            member.kind = Member::Kind::integer;
            member.integer = static_cast<std::int64_t>(number);
        }
    } else if (value.is_number_integer()) {
        member.kind = Member::Kind::integer;
        member.integer = value.get<std::int64_t>();
    } else if (value.is_boolean()) {
        member.kind = Member::Kind::boolean;
        member.boolean = value.get<bool>();
    } else if (value.is_null()) {
        member.kind = Member::Kind::null;
    }
    return member;
}

} // namespace

std::optional<JsonObjectView> JsonObjectView::parse(QByteArrayView bytes) {
    if (auto flat = _parseFlat(bytes))
        return flat;
    return _parseFull(bytes);
}

std::optional<JsonObjectView> JsonObjectView::_parseFlat(QByteArrayView bytes) {
    JsonObjectView view;
    // Room for sixteen members up front spares the usual object any regrowth of the list.
    view._members.reserve(16);
    if (!FlatReader(bytes).object(view._members))
        return std::nullopt;
    return view;
}

std::optional<JsonObjectView> JsonObjectView::_parseFull(QByteArrayView bytes) {
    try {
        // With exceptions switched off, a syntax error gives a discarded value, which is not an
        // object and so is refused by the next check.
        auto document =
            std::make_shared<const Json>(Json::parse(bytes.begin(), bytes.end(), nullptr, false));
        if (!document->is_object())
            return std::nullopt;
        JsonObjectView view;
        for (auto it = document->begin(); it != document->end(); ++it)
            view._members.emplace_back(it.key(), memberOf(it.value()));
        // Moving the pointer leaves the tree in place, so the views taken above stay valid. A
        // non-null _document is also what makes wasFlat false.
        view._document = std::move(document);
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
