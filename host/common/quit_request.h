#pragma once

namespace velmora {

// Closes the program for real.
class QuitRequest {
public:
    virtual ~QuitRequest() = default;

    // Asks the main window to close; posted, so it happens after the current call returns.
    virtual void closeWindow() = 0;
};

} // namespace velmora
