#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

namespace velmora {

// Writes one JSON object per line and flushes each at once, so a reader sees it as it happens.
// Lines written before the first one (the "started" event) are held back until it is out.
class JsonLines {
public:
    explicit JsonLines(std::FILE* out) : _out(out) {}

    void write(const nlohmann::ordered_json& line);
    // Writes `first`, then everything held back.
    void writeFirst(const nlohmann::ordered_json& first);

private:
    void _put(const nlohmann::ordered_json& line);

    std::FILE* const _out;
    bool _open = false;
    std::vector<nlohmann::ordered_json> _held;
};

} // namespace velmora
