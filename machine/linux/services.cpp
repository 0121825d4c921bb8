#include "machine/linux/linux_machine_impl.h"

namespace orb {

// The software interrupts this host serves, each by the file of its topic: DOS (linux_dos.cpp),
// the BIOS (linux_bios.cpp), the multiplex interrupt (linux_multiplex.cpp) and the mouse driver,
// which both machines share (machine/mouse_driver.cpp).
void LinuxMachine::interrupt(int number, Registers& regs) {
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
