#pragma once
#include <cstdint>

#include "machine/registers.h"

namespace orb {

// A mouse driver behind interrupt 33h, shared by both machines: they feed it the pointer's
// position (in the 640-pixel coordinates of the screen) and buttons; it answers functions 0000h
// (reset: AX = FFFFh, BX = 2 buttons, pointer hidden and centred), 0001h show, 0002h hide,
// 0003h status (BX buttons, CX x, DX y) and 0020h enable. Anything else, and everything when no
// driver is installed, leaves the registers as they were.
class MouseDriver {
  public:
    bool installed = false;
    int x = 0, y = 0;    // pointer position
    int buttons = 0;     // the device's buttons: bit 0 left, bit 1 right, bit 2 middle
    int visibility = -1; // the driver's show counter: the pointer shows when it is 0
    int screenWidth = 640, screenHeight = 480;
    // A machine whose program outruns a person's press (the Linux host) sets this: a button
    // still held at a reset reads as released until it has been let go, so that one press is
    // acted on once however long it is held.
    bool pressOncePerReset = false;

    void serve(Registers& regs);
    // The device's buttons as they are now; a released button is no longer held over a reset.
    void setButtons(int state) {
        heldOverReset_ &= state;
        buttons = state;
    }
    bool pointerVisible() const { return installed && visibility >= 0; }

  private:
    int heldOverReset_ = 0; // buttons held at the last reset, not yet let go
};

} // namespace orb
