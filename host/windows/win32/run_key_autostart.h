#pragma once

#include <string>

namespace velmora::win32 {

// The per-user start-with-Windows entry: the value "Sondrel" under the Run key, holding the
// running executable's quoted path.
bool autostartEnabled();
// A write or delete that fails changes nothing; autostartEnabled() tells what is there.
void setAutostart(bool enabled);

std::wstring quotedExecutablePath();

} // namespace velmora::win32
