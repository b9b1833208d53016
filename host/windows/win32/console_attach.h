#pragma once

namespace velmora::win32 {

// Output goes to the console the program was started from; under a debugger without one, a
// new console opens; started from the desktop, no console appears.
void attachConsole();

} // namespace velmora::win32
