#pragma once

namespace velmora {

// True exactly when PANIC_SILENT is "1": the alarm then takes over the screen without sound.
bool silentFlagFromEnvironment();

} // namespace velmora
