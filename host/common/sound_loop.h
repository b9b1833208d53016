#pragma once

#include <string>

namespace velmora {

// Plays one WAV file over and over until told otherwise.
class SoundLoop {
public:
    virtual ~SoundLoop() = default;

    // Replaces whatever plays by `path` (UTF-8), repeated until stop(). A file that is missing
    // or cannot be played, or no output device, plays nothing and fails nothing.
    virtual void play(const std::string& path) = 0;
    virtual void stop() = 0;
};

} // namespace velmora
