/*
 * Zeroes BX and CX before interrupt 2Fh, so registers that no handler fills read back as 0.
 */
#include "probes/cdrom.h"

namespace orb {

void CheckCD2F(Machine& machine, int16_t& CDRomLoaded, int16_t& CDRomDrive) {
    Registers regs;
    regs.ax = 0x1500;
    regs.bx = 0;
    regs.cx = 0;
    machine.interrupt(0x2F, regs);
    CDRomLoaded = static_cast<int16_t>(regs.bx);
    CDRomDrive = static_cast<int16_t>(regs.cx);
}

} // namespace orb
