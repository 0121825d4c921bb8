/*
 * Routes an interrupt by its number to one handler, passing the caller's registers by reference so
 * that the answer lands in them; 33h goes to the mouse driver.
 */
#include "machine/interrupts.h"

namespace orb {

void serveInterrupt(int number, Registers& regs, InterruptServices& services, MouseDriver& mouse) {
    switch (number) {
    case 0x11:
        services.equipment(regs);
        break;
    case 0x12:
        services.baseMemory(regs);
        break;
    case 0x13:
        services.diskette(regs);
        break;
    case 0x21:
        services.dos(regs);
        break;
    case 0x2F:
        services.multiplex(regs);
        break;
    case 0x33:
        mouse.serve(regs);
        break;
    default:
        break;
    }
}

} // namespace orb
