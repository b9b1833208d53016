// Feeds arbitrary bytes to JsonObjectView; it must say exactly what the full JSON parser says,
// whichever of its two readers takes the document.
#include "security/json_object_view.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Kind = velmora::JsonObjectView::Member::Kind;

// The order of the checks matters: is_number_integer() is also true for unsigned numbers, so those
// above INT64_MAX must be caught first. 9223372036854775807 has to be an integer member, while
// 9223372036854775808 has to be other. Fractions, arrays and objects reach the last line.
bool agrees(const velmora::JsonObjectView::Member& member, const nlohmann::ordered_json& value) {
    if (value.is_string())
        return member.kind == Kind::text && member.text == value.get_ref<const std::string&>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
        return member.kind == Kind::other;
    if (value.is_number_integer())
        return member.kind == Kind::integer && member.integer == value.get<std::int64_t>();
    if (value.is_boolean())
        return member.kind == Kind::boolean && member.boolean == value.get<bool>();
    if (value.is_null())
        return member.kind == Kind::null;
    return member.kind == Kind::other;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto view =
        velmora::JsonObjectView::parse(QByteArrayView(text, static_cast<qsizetype>(size)));
    // With exceptions turned off, bad input gives a discarded value, for which is_object() is
    // false, so the view has to refuse both broken JSON and valid JSON that is not an object.
    const auto dom = nlohmann::ordered_json::parse(text, text + size, nullptr, false);
    if (view.has_value() != dom.is_object())
        std::abort();
    if (view) {
        for (auto it = dom.begin(); it != dom.end(); ++it) {
            // Looked up by key, so the order of members is not compared.
            const auto* member = view->find(it.key());
            if (!member || !agrees(*member, it.value()))
                std::abort();
        }
    }
    return 0;
}
