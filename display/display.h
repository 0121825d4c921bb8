#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The shortest time between two frames presented: about 60 frames a second.
inline constexpr uint64_t kFrameNs = 16'666'667;

// Shows the framebuffer. Presenting is separate from drawing: the machine's waits call present()
// with the current frame, at most once a frame period and only when it changed.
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

} // namespace orb
