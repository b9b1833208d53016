#pragma once

namespace velmora {

// `sondrel --headless`: the whole start-up on a core application (no GUI platform), with the
// console as host and front end. Returns the process's exit code.
int runHeadless(int argc, char** argv);

} // namespace velmora
