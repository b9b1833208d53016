#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
// String-keyed map that keeps insertion order: argument maps travel in the order they are built.
using EncodableMap = std::vector<std::pair<std::string, EncodableValue>>;

// A value that crosses the method channel: null, bool, 64-bit integer, double, UTF-8 string,
// list, or string-keyed map. An integer stays an integer and a double a double.
class EncodableValue : public std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                           EncodableList, EncodableMap> {
public:
    using variant::variant;
    EncodableValue() = default;
    EncodableValue(int v) : variant(std::int64_t{v}) {}
    EncodableValue(const char* s) : variant(std::string(s)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
    template <typename T> bool is() const { return std::holds_alternative<T>(*this); }
    template <typename T> const T* get() const { return std::get_if<T>(this); }

    // The value under `key` when this is a map holding it, else nullptr.
    const EncodableValue* find(std::string_view key) const;
};

} // namespace velmora
