/*
 * Answers a program's mouse calls from the pointer state the machine feeds in, writing the results
 * back into the caller's registers.
 */
#include "machine/mouse_driver.h"

namespace orb {

void MouseDriver::serve(Registers& regs) {
    if (!installed) return;
    switch (regs.ax & 0xFFFF) {
    case 0x0000:
        regs.ax = 0xFFFF;
        regs.bx = 2;
        visibility = -1;
        // A left press held here (buttons 1) makes function 0003h report 1 & ~1 = 0 until
        // setButtons sees it released.
        if (pressOncePerReset) heldOverReset_ = buttons;
        x = screenWidth / 2;
        y = screenHeight / 2;
        break;
    case 0x0001:
        if (visibility < 0) ++visibility;
        break;
    case 0x0002:
        --visibility;
        break;
    case 0x0003:
        regs.bx = static_cast<uint64_t>(buttons & ~heldOverReset_);
        regs.cx = static_cast<uint64_t>(x);
        regs.dx = static_cast<uint64_t>(y);
        break;
    case 0x0020:
        regs.ax = 0x0020;
        break;
    default:
        break;
    }
}

} // namespace orb
