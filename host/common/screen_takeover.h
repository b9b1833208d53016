#pragma once

namespace velmora {

// Turns the main window into the alarm screen and back.
class ScreenTakeover {
public:
    virtual ~ScreenTakeover() = default;

    // Remembers the window's own form (style, placement, minimised or not); called once before
    // the first takeOver() of an alarm.
    virtual void saveForm() = 0;
    // Covers the whole monitor, above every other window, activated and asking for attention.
    virtual void takeOver() = 0;
    // Puts back the form saveForm() remembered.
    virtual void giveBack() = 0;
};

} // namespace velmora
