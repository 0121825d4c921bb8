#include "machine/sim/sim_machine_impl.h"

namespace orb {

// The software interrupts a described machine serves, each by the file of its topic: DOS
// (dos.cpp), the BIOS (bios.cpp), the multiplex interrupt (multiplex.cpp) and the mouse driver,
// which both machines share (machine/mouse_driver.cpp).
void SimMachine::interrupt(int number, Registers& regs) {
    Impl& m = *impl_;
    switch (number) {
    case 0x11:
        m.equipment(regs);
        break;
    case 0x12:
        m.baseMemory(regs);
        break;
    case 0x13:
        m.diskette(regs);
        break;
    case 0x21:
        m.dos(regs);
        break;
    case 0x2F:
        m.multiplex(regs);
        break;
    case 0x33:
        mouse_.serve(regs);
        break;
    default:
        break;
    }
}

} // namespace orb
