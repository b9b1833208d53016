#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The members of one JSON object, read for the decoders of outside input. Texts, integers,
// booleans and null keep their values; any other value (real, array, object, an integer out
// of 64-bit range) is `other`. A flat object written the way this system writes them (no
// blanks, no escapes, no repeated keys) is read in a single pass; everything else goes through
// the full JSON parser, so both accept and reject exactly the same documents.
class JsonObjectView {
public:
    struct Member {
        enum class Kind { text, integer, boolean, null, other };
        Kind kind = Kind::other;
        std::string_view text; // UTF-8, valid while the view and the parsed bytes live
        std::int64_t integer = 0;
        bool boolean = false;

        bool isText() const { return kind == Kind::text; }
    };

    // Nothing when the bytes are not one JSON object (strict UTF-8 inside texts).
    static std::optional<JsonObjectView> parse(QByteArrayView bytes);

    // The member's value (the last one when a key repeats), or nullptr when absent.
    const Member* find(std::string_view key) const;

    // Whether the single-pass reader took the document (for tests of the two paths).
    bool wasFlat() const { return _document == nullptr; }

private:
    static std::optional<JsonObjectView> _parseFlat(QByteArrayView bytes);
    static std::optional<JsonObjectView> _parseFull(QByteArrayView bytes);

    std::vector<std::pair<std::string_view, Member>> _members;
    std::shared_ptr<const void> _document; // the full parser's tree, which the texts point into
};

} // namespace velmora
