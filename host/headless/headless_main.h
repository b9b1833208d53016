#pragma once

#include "app_main.h"

#include <functional>

namespace velmora {

// `sondrel --headless`: the whole start-up on a core application (no GUI platform), with the
// console as host and front end. `endpoints` is asked once the application exists (TLS needs
// it). Returns the process's exit code.
int runHeadless(int argc, char** argv,
                const std::function<AppEndpoints()>& endpoints = &AppEndpoints::ofThisBuild);

} // namespace velmora
