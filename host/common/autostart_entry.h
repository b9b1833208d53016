#pragma once

namespace velmora {

// The per-user entry that starts the program when the user logs in.
class AutostartEntry {
public:
    virtual ~AutostartEntry() = default;

    // Whether the entry exists now; its content is not compared with this program.
    virtual bool exists() = 0;
    // Writes the entry (true) or removes it (false). A failure is silent: exists() tells.
    virtual void set(bool enabled) = 0;
};

} // namespace velmora
