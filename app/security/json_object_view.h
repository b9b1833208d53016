#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// How much a JSON document may hold before it is refused unread: values at every level
// (members, and the elements of lists and objects inside them) and levels of nesting (the
// object itself is level 1).
struct JsonObjectLimits {
    int values = std::numeric_limits<int>::max();
    int depth = std::numeric_limits<int>::max();
};

// What a sealed envelope or a mesh message may hold: a flat object of a dozen members, with
// room to spare for members a receiver ignores. Junk past it costs a few values' reading.
inline constexpr JsonObjectLimits kDatagramJsonLimits{.values = 32, .depth = 4};

// The members of one JSON object, read for the decoders of outside input. Texts, integers,
// booleans and null keep their values; any other value (real, array, object, an integer out
// of 64-bit range) is `other`. A flat object written the way this system writes them (no
// blanks, no escapes, no repeated keys) is read in a single pass; everything else goes through
// a reader on the full JSON parser's events, which builds no tree, so both accept and reject
// exactly the same documents.
class JsonObjectView {
public:
    using Limits = JsonObjectLimits;

    struct Member {
        enum class Kind { text, integer, boolean, null, other };
        Kind kind = Kind::other;
        std::string_view text; // UTF-8, valid while the view and the parsed bytes live
        std::int64_t integer = 0;
        bool boolean = false;

        bool isText() const { return kind == Kind::text; }
    };

    // Nothing when the bytes are not one JSON object (strict UTF-8 inside texts), or when they
    // hold more than `limits` allow; reading stops at the first value past them.
    static std::optional<JsonObjectView> parse(QByteArrayView bytes, const Limits& limits = {});

    // The member's value (the last one when a key repeats), or nullptr when absent.
    const Member* find(std::string_view key) const;

    // Whether the single-pass reader took the document (for tests of the two paths).
    bool wasFlat() const { return _document == nullptr; }

private:
    static std::optional<JsonObjectView> _parseFlat(QByteArrayView bytes, const Limits& limits);
    static std::optional<JsonObjectView> _parseFull(QByteArrayView bytes, const Limits& limits);

    std::vector<std::pair<std::string_view, Member>> _members;
    std::shared_ptr<const void> _document; // the texts of the full reader, which members point into
};

} // namespace velmora
