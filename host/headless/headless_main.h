#pragma once

#include "app_main.h"

#include <functional>
#include <optional>
#include <string>

namespace velmora {

// `sondrel --headless`: the whole start-up on a core application (no GUI platform), with the
// console as host and front end. `endpoints` is asked once the application exists (TLS needs
// it); `portHolder` names the program holding a UDP port, where the platform can tell. Returns
// the process's exit code.
int runHeadless(int argc, char** argv,
                const std::function<AppEndpoints()>& endpoints = &AppEndpoints::ofThisBuild,
                std::function<std::optional<std::string>(int)> portHolder = {});

} // namespace velmora
