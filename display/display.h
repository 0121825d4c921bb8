#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/framebuffer.h"

namespace orb {

// Input that a display took in since the last pump.
struct DisplayInput {
    virtual ~DisplayInput() = default;
    virtual void key(uint16_t biosKey) = 0;              // scan code << 8 | character
    virtual void pointer(int x, int y, int buttons) = 0; // screen coordinates, button bits
    virtual void closed() = 0;                           // the user closed the window
    // The display ended without the user: the window was destroyed from outside (status 0) or
    // the display server went away (status 1). `message` is one line for the user.
    virtual void ended(std::string_view message, int status) {
        (void)message;
        (void)status;
        closed();
    }
};

// Shows the framebuffer. Presenting is separate from drawing: the machine's waits call present()
// with the current frame, at most about 60 times a second and only when it changed.
class Display {
  public:
    virtual ~Display() = default;
    virtual void present(const Framebuffer& frame, bool pointerVisible, int pointerX,
                         int pointerY) = 0;
    virtual void pump(DisplayInput& input) = 0;
    // Blocks until input arrives or `timeoutMs` passes, then takes in what came as pump() does.
    // A key or a button wakes it at once; a display without input only sleeps.
    virtual void waitForInput(DisplayInput& input, int timeoutMs);
    // True when `frame` is what the display shows already, pixel for pixel: presenting it would
    // change nothing a person sees (a time line drawn again with the same second).
    virtual bool shows(const Framebuffer& frame) const {
        (void)frame;
        return false;
    }
    virtual bool isWindow() const = 0;
};

// The arguments of a run that writes the screen to a PNG and ends at once, for the messages that
// say no screen can be shown here (without --quit-after a headless run would last a minute).
inline constexpr const char* kSnapshotHint = "--headless --quit-after 500 --snapshot FILE";

// A window (SDL2) with integer scaling, 640 x 350 shown at 4:3. Returns nullptr (and sets
// `error`) when no window can be opened.
std::unique_ptr<Display> openWindowDisplay(const std::string& title, std::string& error);

// Where the window module may lie, in the order it is looked for: beside the binary (the build
// tree), then in lib/orb/ (installed).
std::vector<std::string> windowModulePaths();

} // namespace orb
