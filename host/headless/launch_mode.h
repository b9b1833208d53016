#pragma once

namespace velmora {

enum class LaunchMode { window, headless, help, provisionCheck };

// Read before any Qt application exists, since the mode decides which one to create.
// `--help` wins over `--provision FILE`, which wins over `--headless`; anything else is left
// to the app.
LaunchMode launchModeOf(int argc, const char* const* argv);

} // namespace velmora
