#include "json_lines.h"

namespace velmora {

void JsonLines::write(const nlohmann::ordered_json& line) {
    if (_open)
        _put(line);
    else
        _held.push_back(line);
}

void JsonLines::writeFirst(const nlohmann::ordered_json& first) {
    _put(first);
    _open = true;
    for (const auto& line : _held)
        _put(line);
    _held.clear();
}

void JsonLines::_put(const nlohmann::ordered_json& line) {
    // Texts from the host side may hold invalid UTF-8; they must not stop the stream.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), _out);
    std::fflush(_out);
}

} // namespace velmora
