#pragma once

#include "autostart_entry.h"

#include <string>

namespace velmora::win32 {

// The per-user start-with-Windows entry: the value "Sondrel" under the Run key, holding the
// running executable's quoted path.
class RunKeyAutostart : public AutostartEntry {
public:
    bool exists() override;
    void set(bool enabled) override;
};

std::wstring quotedExecutablePath();

} // namespace velmora::win32
