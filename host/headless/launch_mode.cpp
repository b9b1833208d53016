/*
 * Picks the launch mode in one pass over the raw arguments, skipping the program path.
 */
#include "launch_mode.h"

#include <string_view>

namespace velmora {

LaunchMode launchModeOf(int argc, const char* const* argv) {
    LaunchMode mode = LaunchMode::window;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help")
            return LaunchMode::help;
        if (argument == "--provision")
            mode = LaunchMode::provisionCheck;
        // Makes the order of the two switches irrelevant: --headless after --provision changes
        // nothing.
        if (argument == "--headless" && mode != LaunchMode::provisionCheck)
            mode = LaunchMode::headless;
    }
    return mode;
}

} // namespace velmora
