#pragma once

#include "autostart_entry.h"

#include <QString>

namespace velmora {

// The XDG autostart entry "sondrel.desktop" under $XDG_CONFIG_HOME/autostart (else
// ~/.config/autostart), starting `executable` with no arguments.
class XdgAutostart : public AutostartEntry {
public:
    explicit XdgAutostart(QString executable);

    bool exists() override;
    void set(bool enabled) override;

    // Where the entry lives for the environment as it is now.
    static QString entryPath();

private:
    const QString _executable;
};

} // namespace velmora
